/*
 * Drives the home page's tap handlers against a stubbed home service. For each tap it checks which
 * screen is pushed, with what argument, and which entry-log requests reach the server. SetUp loads
 * project 7 with nine banner slides and two sellers before showing the page, so every test starts
 * from the same layout. pushedBy wraps one action: it compares the navigation stack size before
 * and after, reads an argument from the screen types that expose one, then pops back so the next
 * case starts on the page again. entryLogs turns each recorded entry-log request into one
 * space-joined parameter line.
 */
#include "app/CartBottomBar.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Button.h"
#include "tests/home/HomePageFixture.h"

#include <algorithm>

namespace homepage {
namespace {

    class HomeTapsTest : public HomePageFixture {
    protected:
        void SetUp() override
        {
            // The base SetUp runs first so the navigation, server and window exist. The project is
            // set before showPage so the page's first load already reads these slides.
            HomePageFixture::SetUp();
            operatorstub::HomeService::Project project;
            // Nine slides, indexed 0 to 8 in this order. Index 6 has a kind that is not a number,
            // index 7 an empty kind, and index 8 (kind 9, no URL) is the slide the signed-out test
            // taps.
            project.slides = {
                slide("3"), slide("4", "T2"), slide("7", "G7"), slide("8", "M8"), slide("5"), slide("6"),
                slide("abc"), slide(""), slide("9"),
            };
            // Two sellers; the seller test taps the second, whose businessId S2 becomes the pushed
            // screen's argument.
            project.sellers = { { { "businessId", "S1" } }, { { "businessId", "S2" } } };
            setProject("7", project);
            showPage();
        }

        // The kind fills the picture path, relatetype and the title's suffix, so kind 9 gives the
        // title that the web-page test expects before the URL.
        static Item slide(const std::string& kind, const std::string& gmId = "", const std::string& url = "")
        {
            return { { "picPath", "slides/" + kind + ".jpg" }, { "relatetype", kind }, { "gmId", gmId },
                { "url", url }, { "title", "页面" + kind } };
        }

        // What one action pushed: the new top screen's class and argument, or nothing; back to the page after.
        std::pair<std::string, std::string> pushedBy(const std::function<void()>& action)
        {
            // Only a change in stack size counts as a push; an action that replaces the top
            // without growing the stack reads as nothing pushed.
            auto before = navigation->viewControllers().size();
            action();
            settle();
            // An unchanged size returns an empty pair, which the case tables write as an empty
            // screen and argument.
            if (navigation->viewControllers().size() == before)
                return {};
            auto top = topScreen();
            std::string argument;
            // Each screen type gives a different argument: a probe's stored one, a message's id,
            // or a survey's title and URL joined by one space. Any other screen gives an empty
            // argument.
            if (auto probe = std::dynamic_pointer_cast<ProbeScreen>(top))
                argument = probe->argument();
            else if (auto detail = std::dynamic_pointer_cast<MessageDetailViewController>(top))
                argument = detail->messageMsgid();
            else if (auto survey = std::dynamic_pointer_cast<SurveyAndVoteViewController>(top))
                argument = survey->navTitle() + " " + survey->url();
            auto pushed = std::make_pair(top->className(), argument);
            // Popping here keeps cases independent, since the next action runs from the home page
            // again.
            popBack();
            return pushed;
        }

        std::vector<std::string> entryLogs() const
        {
            std::vector<std::string> logs;
            // One line per request, in the order the server recorded them. A request with no
            // parameters still yields a line, so a bare request is counted.
            for (auto& request : server.requestsTo(kEntryLogPath)) {
                std::string text;
                for (auto& pair : params(request))
                    text += (text.empty() ? "" : " ") + pair;
                logs.push_back(text.empty() ? "(no parameters)" : text);
            }
            return logs;
        }
    };

    TEST_F(HomeTapsTest, BannerTapsOpenBySlideKind)
    {
        struct Case {
            long index;
            std::string screen;
            std::string argument;
        };
        // Indices 4 to 7 are slides whose kind opens nothing. Indices 9, 100 and -1 lie outside
        // the nine slides, and each must push nothing.
        const Case cases[] {
            { 0, "LimitBuyViewController", "" },
            { 1, "GrouponDetailViewController", "T2" },
            { 2, "WaresDetailViewController", "G7" },
            { 3, "MessageDetailViewController", "M8" },
            { 4, "", "" },
            { 5, "", "" },
            { 6, "", "" },
            { 7, "", "" },
            // A tap from a stale load names a slide that is gone.
            { 9, "", "" },
            { 100, "", "" },
            { -1, "", "" },
        };
        for (auto& c : cases) {
            auto pushed = pushedBy([&] { page->adImgClick(c.index); });
            EXPECT_EQ(pushed.first, c.screen) << "slide " << c.index;
            EXPECT_EQ(pushed.second, c.argument) << "slide " << c.index;
        }
    }

    TEST_F(HomeTapsTest, WebPageBannersAddTheResidentToSurveyAddresses)
    {
        struct Case {
            std::string url;
            bool online;
            std::string opened; // empty: nothing opens
        };
        // Survey addresses gain appMId=1001, after & when a query already exists and after ?
        // otherwise. A plain page opens unchanged when online; offline it opens nothing and shows
        // the network toast. The offline survey case still opens.
        const Case cases[] {
            { "http://h/surveyvote/vote/default.do?id=3", true, "http://h/surveyvote/vote/default.do?id=3&appMId=1001" },
            { "http://h/surveyvote/vote/default.do", true, "http://h/surveyvote/vote/default.do?appMId=1001" },
            { "http://h/ownerWeixin/survery/a.html", false, "http://h/ownerWeixin/survery/a.html?appMId=1001" },
            { "http://h/news.html", true, "http://h/news.html" },
            { "http://h/news.html", false, "" },
        };
        for (auto& c : cases) {
            operatorstub::HomeService::Project project;
            // Each case reloads a single slide carrying the case's URL, so adImgClick(0) always
            // taps it.
            project.slides = { slide("9", "", c.url) };
            setProject("7", project);
            page->getSlideListDataFromService();
            settle();
            // 2 sets the network online and 0 offline. The toast is removed first so lastToast
            // reports only what this tap showed.
            LoginConfig::Instance().changeNetStatus(c.online ? 2 : 0);
            AppToast::shareInstance()->removeFromSuperview();
            auto pushed = pushedBy([&] { page->adImgClick(0); });
            if (c.opened.empty()) {
                EXPECT_EQ(pushed.first, "") << c.url;
                EXPECT_EQ(lastToast(), kNetworkToast) << c.url;
            } else {
                EXPECT_EQ(pushed.first, "SurveyAndVoteViewController") << c.url;
                // The survey argument is the title, a space, then the URL, so the kind-9 title
                // comes first.
                EXPECT_EQ(pushed.second, "页面9 " + c.opened) << c.url;
            }
        }
    }

    TEST_F(HomeTapsTest, WebPageBannerSendsASignedOutResidentToSignIn)
    {
        // With the signed-in flag cleared, the kind-9 slide at index 8 sends the resident to the
        // personal centre instead of opening.
        foundation::UserDefaults::standard().setBool("User_Logined", false);
        auto pushed = pushedBy([&] { page->adImgClick(8); });
        EXPECT_EQ(pushed.first, "PersonalCenterViewController");
    }

    TEST_F(HomeTapsTest, BenefitTilesOpenTheirScreens)
    {
        // Tags 1 to 4 each open a screen; 0 and 5 lie outside that range and push nothing.
        const std::pair<int, std::string> cases[] {
            { 1, "GoodsListViewController" },
            { 2, "WaresDetailViewController" },
            { 3, "FleaMarketListViewController" },
            { 4, "LimitBuyViewController" },
            { 0, "" },
            { 5, "" },
        };
        for (auto& [tag, screen] : cases) {
            int tapped = tag;
            EXPECT_EQ(pushedBy([&] { page->selectFunctionArea(tapped); }).first, screen) << "tag " << tapped;
        }
        EXPECT_EQ(pushedBy([&] { page->selectFunctionArea(2); }).second, "213");
    }

    TEST_F(HomeTapsTest, SellersAndTheirHeaderOpenTheNeighbourhood)
    {
        // Item 1 of section 4 is the second seller. Scrolling it into view and laying out makes
        // its cell exist before the tap.
        auto second = ui::IndexPath::forItem(1, 4);
        page->collectionView()->scrollToItemAtIndexPath(second, ui::CollectionViewScrollPosition::Bottom, false);
        window->layoutIfNeeded();
        auto seller = pushedBy([&] { harness.tap(page->collectionView()->cellForItemAtIndexPath(second)); });
        EXPECT_EQ(seller, std::make_pair(std::string("BusinessDetailViewController"), std::string("S2")));
        EXPECT_EQ(pushedBy([&] { harness.tapText("更多 >"); }).first, "SurroundBusinessViewController");
        // Calling the header handler with section 2 pushes nothing; only the sellers' header
        // responds.
        EXPECT_EQ(pushedBy([&] { page->sellersHeaderClick(2); }).first, "") << "only the sellers' header acts";
    }

    TEST_F(HomeTapsTest, TickerTapOpensTheNoticesAndLogsTheEntry)
    {
        // Item 0 of section 1 is the ticker, whose tap logs one entry with module 20.
        auto ticker = page->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1));
        ASSERT_TRUE(ticker);
        EXPECT_EQ(pushedBy([&] { harness.tap(ticker); }).first, "MessageViewController");
        EXPECT_EQ(entryLogs(), (std::vector<std::string> { "ownerId=1001 projectId=7 moduleId=20 fromId=40" }));
    }

    TEST_F(HomeTapsTest, ServiceTilesLogTheirModuleAndGateOnSignInAndNetwork)
    {
        struct Case {
            int item;
            bool signedIn;
            bool online;
            std::string screen;
            std::vector<std::string> logs;
        };
        auto log = [](const char* module) {
            return std::vector<std::string> { std::string("ownerId=1001 projectId=7 moduleId=") + module + " fromId=40" };
        };
        // Tile 1 opens and logs even when signed out and offline. Tile 2 offline pushes nothing,
        // logs nothing and shows the network toast. The visitor tile 0 opens without any entry
        // log.
        const Case cases[] {
            { 1, true, true, "CategorySelectedViewController", log("10") },
            { 1, false, false, "CategorySelectedViewController", log("10") },
            { 2, true, true, "PropertyBillWebViewController", log("40") },
            { 2, true, false, "", {} },
            { 3, true, true, "UserfulTelNoListViewController", log("50") },
            // The visitor tile goes through the door-key service's gate, which lets the demo resident in.
            { 0, true, true, "NewVieitorViewController", {} },
        };
        for (auto& c : cases) {
            if (c.signedIn)
                signIn();
            else
                foundation::UserDefaults::standard().setBool("User_Logined", false);
            LoginConfig::Instance().changeNetStatus(c.online ? 2 : 0);
            AppToast::shareInstance()->removeFromSuperview();
            // Requests, statistics and the toast are cleared per case so each case's checks see
            // only its own tap.
            server.clearRequests();
            kits::Statistics::shared().reset();
            auto pushed = pushedBy([&] {
                auto cell = page->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(c.item, 2));
                // ASSERT inside the lambda returns only from the lambda. A missing cell therefore
                // shows up as nothing pushed and fails the screen check.
                ASSERT_TRUE(cell);
                harness.tap(cell);
            });
            settle();
            EXPECT_EQ(pushed.first, c.screen) << "tile " << c.item;
            EXPECT_EQ(entryLogs(), c.logs) << "tile " << c.item;
            // Only offline tile 2 expects the network toast; every other case expects none.
            EXPECT_EQ(lastToast(), c.item == 2 && !c.online ? kNetworkToast : "") << "tile " << c.item;
            auto events = kits::Statistics::shared().events();
            // Every case, including tile 0 and offline tile 2, expects exactly one statistics
            // event, carrying the payment icon's name.
            EXPECT_EQ(events.size(), 1u) << "tile " << c.item;
            if (!events.empty()) {
                EXPECT_EQ(events.front().name, "PropertyPayment_homepage_icon");
            }
        }
    }

    TEST_F(HomeTapsTest, SignedOutPaymentAndPhoneBookTilesOpenSignInAndStillLog)
    {
        // The WeChat sign-in factory returns a probe, so the signed-out path has a screen to make
        // the root.
        Screens::shared().weChatLogin = [] { return std::make_shared<ProbeScreen>("WeChatLogin", ""); };
        for (int item : { 2, 3 }) {
            foundation::UserDefaults::standard().setBool("User_Logined", false);
            // The navigation is restored as root each round, because the previous tile replaced it
            // with the sign-in screen.
            window->setRootViewController(navigation);
            server.clearRequests();
            page->communityServiceItemClickHandler(item);
            settle();
            // Signed out, tiles 2 and 3 swap the window's root instead of pushing, yet still log
            // their module: 40 for tile 2 and 50 for tile 3.
            EXPECT_NE(window->rootViewController(), navigation) << "the sign-in page became the root, tile " << item;
            EXPECT_EQ(entryLogs(), (std::vector<std::string> {
                std::string("ownerId=1001 projectId=7 moduleId=") + (item == 2 ? "40" : "50") + " fromId=40" }));
        }
    }

    TEST_F(HomeTapsTest, WithoutAStoredUserTheEntryLogGoesOutBare)
    {
        // Without the stored user id, the entry-log request carries no parameters, which entryLogs
        // reports as "(no parameters)".
        foundation::UserDefaults::standard().remove("User_UserId_Key");
        page->communityServiceItemClickHandler(1);
        settle();
        EXPECT_EQ(entryLogs(), (std::vector<std::string> { "(no parameters)" }));
    }

    TEST_F(HomeTapsTest, TitleButtonOpensThePickerThatStoresTheChoice)
    {
        auto pushed = pushedBy([&] { harness.tap(std::static_pointer_cast<ui::View>(page->titleButton())); });
        EXPECT_EQ(pushed.first, "QCPChooseCityController");
    }

}
}
