#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "home/FirstHeaderView.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/tab/BenefitPeopleCollectionViewCell.h"
#include "home/tab/EasyLiveCollectionViewCell.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/Statistics.h"
#include "platform/net/Http.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "tests/home/HomePageFixture.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

namespace homepage {
namespace {

    // Builds a project whose counts the loading tests rely on. It has two slides, four work slides
    // (two of kind 3, one of kind 4, one with no kind), one seller and four notices. Only the
    // first three notices reach the ticker's type and title lists.
    operatorstub::HomeService::Project threeNotices()
    {
        operatorstub::HomeService::Project project;
        // Both slides feed adImgArray in order.
        project.slides = {
            { { "picPath", "slides/a.jpg" }, { "relatetype", "7" }, { "gmId", "G1" } },
            { { "picPath", "slides/b.jpg" }, { "relatetype", "4" }, { "gmId", "T2" } },
        };
        // Both kind-3 entries match, and the later one, "slides/limit.jpg", must become
        // limitBuyReplaceContent. This is why the order of these two lines matters.
        project.workSlides = {
            { { "picPath", "slides/old.jpg" }, { "relatetype", "3" } },
            { { "picPath", "slides/limit.jpg" }, { "relatetype", "3" } },
            { { "picPath", "slides/groupon.jpg" }, { "relatetype", "4" } },
            { { "picPath", "slides/no-kind.jpg" } },
        };
        project.sellers = { { { "businessId", "S1" }, { "businessName", "邻家生鲜" } } };
        // The titles pair their prefixes with message types so that cutTitle drops four characters
        // for the text kind and six for the picture kind.
        project.notices = {
            notice("M1", "物业", "【通知】停水", "文字"),
            notice("M2", "物业", "【图文消息】消防", "图文消息"),
            notice("M3", "系统", "【公告】缴费", "文字"),
            notice("M4", "物业", "【通知】电梯", "文字"),
        };
        return project;
    }

    // Gives one string per ticker row, built from the row's labels joined by single spaces. A row
    // with a type label and a title reads like "物业 停水", and a row with a single label reads as
    // that label's text alone.
    std::vector<std::string> rowTexts(const ui::ScrollView& ticker)
    {
        std::vector<std::string> texts;
        for (auto& row : ticker.subviews()) {
            std::string text;
            for (auto& label : row->subviews())
                text += (text.empty() ? "" : " ") + testsupport::UiHarness::textOf(*label);
            texts.push_back(text);
        }
        return texts;
    }

    // Loading and the ticker.

    TEST_F(HomePageFixture, FillsItsSectionsFromTheChosenProject)
    {
        // Serves the seeded data under project 7 before the page loads, so every first fetch gets
        // it.
        setProject("7", threeNotices());
        showPage();

        // Two slides give two slide infos and two picture paths.
        ASSERT_EQ(page->slideInfoArray().size(), 2u);
        EXPECT_EQ(page->adImgArray(), (std::vector<std::string> { "slides/a.jpg", "slides/b.jpg" }));
        ASSERT_TRUE(page->limitBuyReplaceContent());
        EXPECT_EQ(page->limitBuyReplaceContent()->picPath, "slides/limit.jpg") << "the last kind-3 slide wins";
        ASSERT_EQ(page->easyLiveDataArray().size(), 1u);
        // All four notices are kept in dataSourceArray and titleArray. The type and title lists
        // that feed the ticker hold only three.
        EXPECT_EQ(page->dataSourceArray().size(), 4u);
        EXPECT_EQ(page->titleArray(), (std::vector<std::string> { "停水", "消防", "缴费", "电梯" }));
        EXPECT_EQ(page->typeDatas(), (std::vector<std::string> { "物业", "物业", "系统" }));
        EXPECT_EQ(page->titleDatas(), (std::vector<std::string> { "停水", "消防", "缴费" }));
        // Five sections are expected while the project has sellers; the seller test shows four
        // without them.
        EXPECT_EQ(page->collectionView()->numberOfSections(), 5);
        EXPECT_EQ(page->projectId(), "7");
        EXPECT_EQ(page->titleButton()->title(ui::Normal), "阳光花园");

        auto ticker = this->ticker();
        ASSERT_TRUE(ticker);
        // The ticker has five rows of 40 points: the last shown notice first, the three notices,
        // then a copy of the first. That gives a height of 5 × 40 = 200, and it starts at offset
        // 40 on the first real notice.
        EXPECT_EQ(ticker->contentSize().height, 200);
        EXPECT_EQ(ticker->contentOffset().y, 40);
        EXPECT_EQ(rowTexts(*ticker),
            (std::vector<std::string> { "物业 停水", "物业 停水", "物业 消防", "系统 缴费", "物业 停水" }));
        // The closing copy row sets its type box at x 2, like the other rows.
        EXPECT_EQ(ticker->subviews().back()->subviews().front()->frame().x(), 2) << "the closing row's type box";
        EXPECT_TRUE(page->timer());
    }

    TEST_F(HomePageFixture, SendsItsRequestsWithTheStoredProjectAndEncodesTheNoticeQuery)
    {
        // Stores a project id that holds an ampersand. A page that pasted it into a query
        // unencoded would send an extra pageNum parameter.
        foundation::UserDefaults::standard().setString("projectId", "7&pageNum=9");
        setProject("7&pageNum=9", threeNotices());
        // Builds the page directly rather than with showPage, so the requests come only from its
        // own loading with the stored id.
        page = std::make_shared<HomeViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        settle();

        auto notices = server.lastRequestTo(kNoticePath);
        ASSERT_TRUE(notices);
        // The notice request must keep the whole id as a single projectId value, followed by the
        // fixed user, module and paging parameters.
        EXPECT_EQ(params(*notices),
            (std::vector<std::string> {
                "projectId=7&pageNum=9", "userId=1001", "toModule=1", "pageNum=1", "perSize=20" }));
        // Three titles arrive only if the server matched the full, encoded project id.
        EXPECT_EQ(page->titleDatas().size(), 3u) << "the encoded project reached its own notices";
        for (auto path : { kSlidePath, kWorkSlidePath, kSellerPath }) {
            auto request = server.lastRequestTo(path);
            ASSERT_TRUE(request) << path;
            EXPECT_EQ(request->method, "GET") << path;
            // The slide, work-slide and seller fetches are each GETs that carry only the project
            // id, undivided.
            EXPECT_EQ(params(*request), (std::vector<std::string> { "projectId=7&pageNum=9" })) << path;
        }
        // Loading the page alone must not fetch the cart.
        EXPECT_EQ(requestsTo(kCartPath), 0u) << "the cart is fetched only after a project change";
    }

    TEST_F(HomePageFixture, NoticeAddressKeepsItsNamesAndOrder)
    {
        auto base = AppConfig::webAppBase() + "rest/goodsModuleInfo/getMsgPushDetail?";
        // Fixes the parameter order: projectId, userId, toModule, pageNum, perSize.
        EXPECT_EQ(HomeViewController::noticeURL("7", "1001"),
            base + "projectId=7&userId=1001&toModule=1&pageNum=1&perSize=20");
        // A space becomes %20, and &, = and # in the user id become %26, %3D and %23, so neither
        // value can end its parameter early.
        EXPECT_EQ(HomeViewController::noticeURL("7 8", "a&b=c#"),
            base + "projectId=7%208&userId=a%26b%3Dc%23&toModule=1&pageNum=1&perSize=20");
    }

    TEST_F(HomePageFixture, TickerMovesEveryFiveSecondsAndWrapsToTheFirstNotice)
    {
        setProject("7", threeNotices());
        showPage();
        auto ticker = this->ticker();
        ASSERT_TRUE(ticker);

        std::vector<double> offsets;
        // Four ticks of five seconds each, reading the offset after each.
        for (int step = 0; step < 4; ++step) {
            harness.advanceClock(5);
            offsets.push_back(ticker->contentOffset().y);
        }
        // Rows 2 and 3, then the copy of row 1 sends it back to row 1, then row 2 again.
        EXPECT_EQ(offsets, (std::vector<double> { 80, 120, 40, 80 }));
        // Advancing 4.9 s after the fourth tick must leave the ticker still at 80.
        harness.advanceClock(4.9);
        EXPECT_EQ(ticker->contentOffset().y, 80) << "not before five seconds";
    }

    // The count-downs that the home page's tiles run stop when the page leaves the screen: the page tells them once
    // each time it goes, and never while it shows.
    TEST_F(HomePageFixture, LeavingTheScreenTellsTheCountDownsToStop)
    {
        // Counts each "ClearTimerNotification" post; the observer is removed at the end of the
        // test.
        int told = 0;
        auto& centre = foundation::NotificationCenter::defaultCenter();
        auto token = centre.addObserver("ClearTimerNotification", [&told](const foundation::Notification&) { ++told; });
        setProject("7", threeNotices());
        showPage();
        EXPECT_EQ(told, 0) << "shown";
        // Pushing another page over the home page hides it without removing it, which must post
        // once.
        navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        settle();
        EXPECT_EQ(told, 1) << "covered by a page";
        // Coming back on screen must not post.
        popBack();
        EXPECT_EQ(told, 1) << "back on screen";
        // Removing the whole navigation from the window is the second disappearance, and it posts
        // once more.
        window->setRootViewController(nullptr);
        settle();
        EXPECT_EQ(told, 2) << "taken off the window";
        centre.removeObserver(token);
    }

    TEST_F(HomePageFixture, ExactlyOneTickerTimerAfterAnyNumberOfReloads)
    {
        setProject("7", threeNotices());
        showPage();
        // Keeps the first ticker timer so reloads can be checked to reuse it rather than add
        // another.
        auto timer = page->timer();
        ASSERT_TRUE(timer);
        // Short-lived timers of the overlay and the toast run out within the second.
        harness.advanceClock(1);
        // This baseline counts only the timers that outlive the first second, the ticker's among
        // them.
        auto timers = foundation::RunLoop::main().pendingTimerCount();
        // Each round refetches notices and slides. A page that started a fresh timer on each
        // reload would add up to five timers here.
        for (int reload = 0; reload < 5; ++reload) {
            page->getMessageListDataFromService();
            page->getSlideListDataFromService();
            settle();
        }
        harness.advanceClock(1);
        // The page must still hold the same timer object, and the run loop must have no more
        // pending timers than the baseline.
        EXPECT_EQ(page->timer(), timer);
        EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), timers);
        auto ticker = this->ticker();
        // The clock has moved 1 + 1 + 3 = 5 seconds since the page showed, so exactly one step
        // from offset 40 to 80 is expected.
        harness.advanceClock(3);
        EXPECT_EQ(ticker->contentOffset().y, 80) << "one step per tick, not one per reload";
    }

    TEST_F(HomePageFixture, TickerRebuildsForOneAndForNoNotices)
    {
        auto project = threeNotices();
        // Two notices still make a moving ticker.
        project.notices.resize(2);
        setProject("7", project);
        showPage();
        EXPECT_TRUE(page->timer()) << "two notices tick";

        project.notices.resize(1);
        setProject("7", project);
        // A refetch with one notice must stop the timer and rebuild the ticker. It gets a single
        // row at y 40 with its title label at x 55, and a content height of 40, so there is
        // nothing to scroll.
        page->getMessageListDataFromService();
        settle();
        EXPECT_FALSE(page->timer());
        auto ticker = this->ticker();
        ASSERT_EQ(ticker->subviews().size(), 1u);
        auto row = ticker->subviews().front();
        EXPECT_EQ(row->frame().y(), 40);
        EXPECT_EQ(row->subviews().at(1)->frame().x(), 55);
        EXPECT_EQ(ticker->contentSize().height, 40);

        // With no notices at all, the ticker shows one row holding the page's empty-notice text.
        project.notices.clear();
        setProject("7", project);
        page->getMessageListDataFromService();
        settle();
        EXPECT_FALSE(page->timer());
        EXPECT_EQ(rowTexts(*this->ticker()), (std::vector<std::string> { "暂时没有新的物业通知哦～" }));
    }

    TEST_F(HomePageFixture, TickerTimerHoldsThePageWeakly)
    {
        setProject("7", threeNotices());
        showPage();
        // Weak references only, so the test itself keeps neither the page nor its timer alive.
        std::weak_ptr<HomeViewController> weak = page;
        std::weak_ptr<foundation::Timer> timer = page->timer();
        ASSERT_FALSE(timer.expired());

        // A new shell replaces the window's root, as after sign-in or a project pick.
        window->setRootViewController(nullptr);
        // Drops every strong reference the fixture holds. Only the timer, if it held the page
        // strongly, could keep the page alive now.
        navigation.reset();
        page.reset();
        settle();
        EXPECT_TRUE(weak.expired()) << "nothing keeps the page once its shell is gone";
        harness.advanceClock(10);
        auto held = timer.lock();
        // The timer may be gone or merely invalid. Either way it must not fire into a freed page.
        EXPECT_TRUE(!held || !held->isValid()) << "the ticker stopped with its page";
    }

    TEST_F(HomePageFixture, NoticeTitlesCutTheirPrefixByCharacters)
    {
        struct Case {
            std::optional<std::string> title;
            std::optional<std::string> msgType;
            std::string cut;
        };
        // For the text type, four characters are cut; for the picture type, six; with no type,
        // four. Titles shorter than the cut, empty or missing give "". Each emoji counts as one
        // character, so four emoji plus "尾" leave "尾". The third case shows that the type, not the
        // bracket, decides the length: "【图文消息】消防" as text loses only four characters and keeps
        // "息】消防".
        const Case cases[] {
            { "【通知】停水", "文字", "停水" },
            { "【图文消息】消防", "图文消息", "消防" },
            { "【图文消息】消防", "文字", "息】消防" },
            { "abcdX", std::nullopt, "X" },
            { "【通知】", "文字", "" },
            { "短", "文字", "" },
            { "", "图文消息", "" },
            { std::nullopt, "文字", "" },
            { "😀😀😀😀尾", "文字", "尾" },
        };
        for (auto& c : cases) {
            MessageModel notice;
            notice.titlelString = c.title;
            notice.msgTypeString = c.msgType;
            EXPECT_EQ(HomeViewController::cutTitle(notice), c.cut) << c.title.value_or("(none)");
        }
    }

    TEST_F(HomePageFixture, ANoticeFetchThatTimesOutKeepsTheTickerRows)
    {
        setProject("7", threeNotices());
        showPage();
        // From here on, notices answer only after three seconds and with an empty list. A fetch
        // that ran to the end would clear the rows.
        server.handle(kNoticePath, [](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { .body = "<msgPushBeans/>", .delay = 3s };
        });
        // With a 300 ms timeout the fetch fails long before the three-second reply arrives.
        page->setRequestTimeout(300ms);
        page->getMessageListDataFromService();
        // Checked straight after the call: the fetch is still running, so the call returned
        // without waiting for it.
        EXPECT_EQ(net::HttpClient::inFlight(), 1) << "the fetch runs in the background";
        settle();
        EXPECT_EQ(page->titleDatas().size(), 3u) << "a fetch that timed out keeps the ticker's rows";
        // A freshly built page uses a 20-second timeout unless one is set.
        EXPECT_EQ(HomeViewController().requestTimeout(), 20s);
    }

    TEST_F(HomePageFixture, ShowsAtOnceAgainstAServerThatDoesNotAnswerAndFillsInWhenItDoes)
    {
        setProject("7", threeNotices());
        // With a day-long delay, no reply can arrive within the test, so everything checked next
        // comes from the page before any data.
        server.setReplyDelay(24h);
        page = std::make_shared<HomeViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();

        // On screen with every load still waiting: the notices of loading and of appearing among them.
        EXPECT_TRUE(page->isViewLoaded());
        EXPECT_TRUE(page->collectionView()->superview());
        EXPECT_TRUE(page->titleDatas().empty());
        EXPECT_TRUE(page->slideInfoArray().empty());
        // Two notice fetches are expected, one from loading and one from appearing. The test waits
        // up to five seconds for both to reach the server.
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([this] { return requestsTo(kNoticePath) == 2; }, 5s));
        // At least six requests remain open at once, which shows that no load blocks another.
        EXPECT_GE(net::HttpClient::inFlight(), 6);

        // Replies flow again, so the held requests complete and fill the page.
        server.setReplyDelay(0ms);
        settle();
        EXPECT_EQ(page->titleDatas(), (std::vector<std::string> { "停水", "消防", "缴费" }));
        EXPECT_FALSE(page->slideInfoArray().empty());
    }

    TEST_F(HomePageFixture, AnOlderNoticeFetchAnsweredLastDoesNotReplaceTheNewerOne)
    {
        setProject("7", threeNotices());
        showPage();
        // The first fetch below is held until the second has been shown.
        struct Gate {
            std::mutex mutex;
            std::condition_variable opened;
            bool open { false };
            int fetches { 0 };
        };
        // Shared with the handler's server thread and with the guard below, so it outlives
        // whichever one finishes last.
        auto gate = std::make_shared<Gate>();
        auto notices = [](std::vector<std::string> titles) {
            std::string body = "<msgPushBeans>";
            for (auto& title : titles)
                body += "<msgPush><newsType>物业</newsType><msgType>文字</msgType><titlel>" + title
                    + "</titlel></msgPush>";
            return operatorstub::Reply { .body = body + "</msgPushBeans>" };
        };
        // The first fetch blocks on the gate, and every later fetch answers "新的" at once. The page
        // therefore receives the newer reply first.
        server.handle(kNoticePath, [gate, notices](const operatorstub::RecordedRequest&) {
            std::unique_lock lock { gate->mutex };
            if (++gate->fetches > 1)
                return notices({ "【通知】新的" });
            gate->opened.wait(lock, [&gate] { return gate->open; });
            return notices({ "【通知】旧的" });
        });
        // Opens the gate when the test leaves its scope, even through a failed ASSERT. Otherwise
        // the held server thread would wait forever.
        struct OpenAtEnd {
            std::shared_ptr<Gate> gate;
            ~OpenAtEnd()
            {
                std::lock_guard lock { gate->mutex };
                gate->open = true;
                gate->opened.notify_all();
            }
        } openAtEnd { gate };

        page->getMessageListDataFromService();
        // Waits until the first fetch has reached the server and is held, so that the second fetch
        // is surely the later one.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([this] { return requestsTo(kNoticePath) == 1; }, 5s));
        page->getMessageListDataFromService();
        // The newer reply has been shown while the older one is still held.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([this] { return page->titleDatas().size() == 1; }, 5s));
        EXPECT_EQ(page->titleDatas(), (std::vector<std::string> { "新的" }));
        {
            // Releases the older reply. It must be dropped, not shown over the newer titles.
            std::lock_guard lock { gate->mutex };
            gate->open = true;
        }
        gate->opened.notify_all();
        settle();
        EXPECT_EQ(page->titleDatas(), (std::vector<std::string> { "新的" }));
    }

    // The project check, the cart and the banners of the test account.

    TEST_F(HomePageFixture, ProjectChangeReloadsEachLoadOnceAndRefillsTheCart)
    {
        setProject("7", threeNotices());
        // Project 8 has one slide, so the slide count shows which project's data the page holds.
        auto other = threeNotices();
        other.slides.resize(1);
        setProject("8", other);
        showPage();

        // The first appearance after loading finds the project unchanged.
        EXPECT_EQ(requestsTo(kCartPath), 0u);
        auto& database = DBOperation::Instance();
        auto& defaults = foundation::UserDefaults::standard();
        // A stale local line of project 8 that the server's cart no longer has.
        auto stale = BaseModel::fromDictionary<ShopCartModel>(
            { { "projectId", "8" }, { "goodsId", "G9" }, { "shopGoodsCount", "7" }, { "moduleType", "1" } });
        // Seeds the local cart with line G9 (count 7) of project 8. It must disappear once the
        // server's cart for project 8 is loaded.
        ASSERT_TRUE(database.replaceCartDataFromServer({ stale }));
        auto good = [](const char* id, const char* count) {
            return "<goods><projectId>8</projectId><goodsId>" + std::string(id) + "</goodsId><shopGoodsCount>"
                + count + "</shopGoodsCount><moduleType>1</moduleType><goodsName>n</goodsName></goods>";
        };
        // Writes the server's cart file for project 8: G1 with 2 and G2 with 3, 5 items in all.
        std::ofstream(dataDir / "kvtapp/rest/goodsModuleInfo/getShoppingsDetail.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>" << good("G1", "2") << good("G2", "3") << "</list>";
        auto countChanges = std::make_shared<std::vector<int64_t>>();
        // Resets the bar and records every count it reports afterwards.
        page->carBar()->setTotalCount(0);
        page->carBar()->setTotalCountChangeBlock([countChanges](int64_t count) { countChanges->push_back(count); });

        // Tapping the project name opens the project picker. The new project is stored while the
        // picker is on top, and popping back makes the home page appear and notice the change.
        harness.tapText("阳光花园");
        settle();
        ASSERT_EQ(topClass(), "QCPChooseCityController");
        defaults.setString("projectId", "8");
        defaults.setString("projectName", "西湖印象");
        popBack();

        // Each load runs exactly once for the new project, and the cart is now fetched as well.
        for (auto path : { kSlidePath, kSellerPath, kWorkSlidePath, kCartPath })
            EXPECT_EQ(requestsTo(path), 1u) << path;
        EXPECT_EQ(requestsTo(kNoticePath), 1u) << "the appearance's own notice fetch";
        EXPECT_EQ(page->projectId(), "8");
        EXPECT_EQ(page->titleButton()->title(ui::Normal), "西湖印象");
        EXPECT_EQ(page->slideInfoArray().size(), 1u);

        // The server's cart replaces the project's local lines and the bar follows.
        std::vector<std::string> ids;
        // Only G1 and G2 remain: the stale G9 line was replaced, not merged.
        for (auto& line : database.getAllWaresOrServiceDataInCartByType(0))
            ids.push_back(line->wsId().value_or(""));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string> { "G1", "G2" }));
        // The cart total is 2 + 3 = 5.
        EXPECT_EQ(database.getTotalWaresAndServicesCountInCart(), 5);
        // The bar is told the new total exactly once.
        EXPECT_EQ(*countChanges, (std::vector<int64_t> { 5 }));

        // Appearing again in the same project reloads nothing.
        server.clearRequests();
        // Opening and closing the picker without changing project must trigger no reload.
        harness.tapText("西湖印象");
        settle();
        popBack();
        EXPECT_EQ(requestsTo(kSlidePath) + requestsTo(kCartPath) + requestsTo(kSellerPath), 0u);
    }

    TEST_F(HomePageFixture, AFailedCartDownloadKeepsTheLocalCart)
    {
        showPage();
        server.handle(kCartPath, [](const operatorstub::RecordedRequest&) {
            // An empty body with status 500 must not be read as an empty cart.
            return operatorstub::Reply { .status = 500, .body = "" };
        });
        auto& database = DBOperation::Instance();
        auto before = database.getTotalWaresAndServicesCountInCart();
        auto count = page->carBar()->totalCount();
        page->downLoadCartInfoFromServer();
        settle();
        // Neither the database total nor the bar's count changes, and no toast appears.
        EXPECT_EQ(database.getTotalWaresAndServicesCountInCart(), before);
        EXPECT_EQ(page->carBar()->totalCount(), count);
        EXPECT_EQ(lastToast(), "") << "it fails silently";
    }

    TEST_F(HomePageFixture, BannersAreLeftOutOnlyForTheConfiguredTestPhone)
    {
        struct Case {
            std::string setting;
            std::string bindPhone;
            bool requested;
        };
        // Only a non-empty setting equal to the bound phone skips the slide fetch. An empty
        // setting never matches, not even an empty bound phone.
        const Case cases[] {
            { "15802469357", "15802469357", false },
            { "15802469357", "13900000000", true },
            { "15802469357", "", true },
            { "", "", true },
            { "", "15802469357", true },
        };
        for (auto& c : cases) {
            foundation::Settings::shared().set("test_account_phone", c.setting);
            signIn(c.bindPhone);
            // Builds the page only once; signing in again reuses it.
            if (!page)
                showPage();
            server.clearRequests();
            page->getSlideListDataFromService();
            settle();
            EXPECT_EQ(requestsTo(kSlidePath), c.requested ? 1u : 0u)
                << "setting '" << c.setting << "', bound phone '" << c.bindPhone << "'";
        }
    }

    // The banner's placeholder is asked for while the frame that shows it is laid out, and it is too large to
    // stay decoded between pages. However late the decoder threads are (here held until released), the main
    // thread never decodes it: the banner shows its white strip until a decoder has the placeholder, then the
    // placeholder. For a page without slides (the carousel's own placeholder) and for a slide whose picture
    // does not come (its placeholder, the same picture).
    TEST_F(HomePageFixture, TheBannerPlaceholderIsDecodedOffTheMainThreadAndDrawnOnceDecoded)
    {
        // The placeholder's @2x file must exist on disk, or the decode counts below would read
        // nothing.
        const auto file = ui::Image::resourceDirectory() / (FirstHeaderView::kSlidePlaceholder + "@2x.png");
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        // Holds the decoder threads for as long as it lives.
        struct HeldDecoders {
            HeldDecoders() { ui::Image::holdDecoding(true); }
            ~HeldDecoders() { ui::Image::holdDecoding(false); }
        };
        constexpr uint32_t white { 0xFFFFFFFF };
        constexpr uint32_t placeholderGround { 0xFFF3F3F3 };
        // A pixel of the banner's top-left corner, as the page's frame paints it.
        auto bannerCorner = [](const std::shared_ptr<FirstHeaderView>& header) {
            auto picture = render::snapshot(*header);
            // Reads the pixel four rows down and four columns in.
            return picture.pixels().at(static_cast<size_t>(picture.pixelWidth()) * 4 + 4);
        };

        struct Case {
            const char* name;
            std::vector<Item> slides;
        };
        const Case cases[] {
            { "no slides", {} },
            { "a slide whose picture does not come", { { { "picPath", "slides/none.jpg" }, { "relatetype", "7" } } } },
        };
        // Each case shows a new page. The first has no slides, so the carousel's own placeholder
        // appears; the second has one slide whose picture never arrives, so that slide's
        // placeholder is shown.
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            operatorstub::HomeService::Project project;
            project.slides = c.slides;
            setProject("7", project);
            // Whatever an earlier page left decoded is let go once no decoder is at work: this page decodes the
            // placeholder anew.
            ui::Image::waitForDecoding();
            // Kept in an optional so the hold can be ended partway through the case by reset.
            std::optional<HeldDecoders> held;
            held.emplace();
            ui::Image::frameBegins();
            ui::Image::letGoOfPicturesNotShown();
            // The baseline of main-thread decodes. Any later increase means the main thread
            // decoded the placeholder itself.
            const auto onTheAskingThread = ui::Image::timesDecodedWhereAsked(file);

            showPage();
            foundation::RunLoop::main().runUntil([] { return net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
            settle();
            auto headers = harness.findAll<FirstHeaderView>();
            ASSERT_EQ(headers.size(), 1u);
            auto header = headers.front();
            auto carousel = header->cycleBannerView();
            ASSERT_EQ(carousel->numberOfPages(), static_cast<int>(c.slides.size()));
            // With no slides, the carousel's placeholder is what shows. With one slide, the first
            // page's image shows, and it must be the same placeholder picture.
            auto placeholder = c.slides.empty() ? carousel->placeholderImage() : carousel->displayedImage(0);
            ASSERT_EQ(placeholder.name(), FirstHeaderView::kSlidePlaceholder);

            // The first frames.
            for (int frame = 0; frame < 3; ++frame) {
                ui::Image::frameBegins();
                EXPECT_EQ(bannerCorner(header), white) << "frame " << frame << ": nothing drawn yet";
                foundation::RunLoop::main().drain();
            }
            EXPECT_FALSE(placeholder.isDecoded());
            EXPECT_EQ(ui::Image::timesDecodedWhereAsked(file), onTheAskingThread)
                << "the main thread decoded the placeholder while it painted";

            // Releases the decoders. The display flag is cleared so that only a redraw asked for
            // after decoding can set it again.
            held.reset();
            window->setNeedsDisplayFlag(false);
            EXPECT_TRUE(harness.runUntil([&] { return placeholder.isDecoded() && window->needsDisplay(); }))
                << "the banner is not drawn again once the placeholder is decoded";
            ui::Image::frameBegins();
            // The redrawn frame shows the placeholder's ground colour in the corner.
            EXPECT_EQ(bannerCorner(header), placeholderGround);
            EXPECT_EQ(ui::Image::timesDecodedWhereAsked(file), onTheAskingThread);
            // The placeholder was decoded at least once in all, yet never on the asking thread.
            EXPECT_GE(ui::Image::timesDecoded(file), 1u);
        }
    }

    TEST_F(HomePageFixture, FailedLoadsToastAndKeepTheirLists)
    {
        setProject("7", threeNotices());
        showPage();
        // All three section loads now fail with status 500.
        for (auto path : { kSlidePath, kWorkSlidePath, kSellerPath })
            server.handle(path,
                [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 500, .body = "" }; });
        // A pull to refresh runs the loads. The page must toast the service failure, end the
        // refresh, and keep the slides, the seller list and the limit-buy picture it already had.
        page->refreshControl()->beginRefreshing();
        settle();
        EXPECT_EQ(lastToast(), kServiceFailureText);
        EXPECT_FALSE(page->refreshControl()->isRefreshing());
        EXPECT_EQ(page->slideInfoArray().size(), 2u);
        EXPECT_EQ(page->easyLiveDataArray().size(), 1u);
        EXPECT_TRUE(page->limitBuyReplaceContent());
    }

    TEST_F(HomePageFixture, RepliesOverTheCapFailWithThePagesFailureText)
    {
        setProject("7", threeNotices());
        showPage();
        // Caps reply bodies at 65536 bytes for the requests below.
        foundation::Settings::shared().set("reply_body_limit", "65536");
        // Valid documents, only too long: one slide padded out, and the notices likewise.
        auto padded = [](std::string document, const std::string& root) {
            // Wraps a valid document in a 70,000-character comment, so it parses if read but
            // exceeds the cap.
            return operatorstub::Reply { .body
                = "<" + root + ">" + document + "<!--" + std::string(70'000, 'x') + "--></" + root + ">" };
        };
        auto slides = padded("<slide><picPath>big.jpg</picPath></slide>", "list");
        auto notices
            = padded("<msgPush><msgType>文字</msgType><titlel>【通知】大的</titlel></msgPush>", "msgPushBeans");
        server.handle(kSlidePath, [slides](const operatorstub::RecordedRequest&) { return slides; });
        server.handle(kNoticePath, [notices](const operatorstub::RecordedRequest&) { return notices; });
        page->getSlideListDataFromService();
        page->getMessageListDataFromService();
        settle();
        // The oversize replies fail with the page's usual failure toast, and the earlier slides
        // and notices stay.
        EXPECT_EQ(lastToast(), kServiceFailureText);
        EXPECT_EQ(page->adImgArray(), (std::vector<std::string> { "slides/a.jpg", "slides/b.jpg" }));
        EXPECT_EQ(page->titleDatas().size(), 3u) << "the ticker keeps its notices";
    }

    TEST_F(HomePageFixture, WithoutSellersTheSellerSectionGoesAndTheBenefitLineShows)
    {
        auto project = threeNotices();
        project.sellers.clear();
        setProject("7", project);
        showPage();
        // Without sellers, one section fewer: four instead of five.
        EXPECT_EQ(page->collectionView()->numberOfSections(), 4);
        // The benefit cell is item 0 of section 3, and its bottom line shows when no seller
        // section follows it.
        auto benefit = std::dynamic_pointer_cast<BenefitPeopleCollectionViewCell>(
            page->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 3)));
        ASSERT_TRUE(benefit);
        EXPECT_FALSE(benefit->bottomLine()->isHidden());

        setProject("7", threeNotices());
        // Reloading with a seller restores five sections. The benefit line hides, and the cell
        // takes the limit-buy picture from the last kind-3 work slide, "slides/limit.jpg".
        page->getEasyLiveDataFromServer();
        settle();
        EXPECT_EQ(page->collectionView()->numberOfSections(), 5);
        benefit = std::dynamic_pointer_cast<BenefitPeopleCollectionViewCell>(
            page->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 3)));
        ASSERT_TRUE(benefit);
        EXPECT_TRUE(benefit->bottomLine()->isHidden());
        EXPECT_EQ(benefit->limitBuyPictureURL(), Common::setCorrectURL("slides/limit.jpg"));
    }

}
}

namespace homepage {
namespace {

    // The demo project as it is seeded, drawn once every picture has come (BRELLISK_SNAPSHOT_DIR keeps it).
    TEST_F(HomePageFixture, SnapshotOfTheDemoProject)
    {
        net::ImageLoader::shared().setCacheDirectory(home.path() / "images");
        net::ImageLoader::install();
        showPage();
        foundation::RunLoop::main().runUntil([] { return net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        settle();
        // The demo data gives three ticker notices and three slides.
        EXPECT_EQ(page->titleDatas().size(), 3u);
        EXPECT_EQ(page->slideInfoArray().size(), 3u);
        EXPECT_FALSE(harness.snapshot("home-page").empty());
        // Scrolls 400 points down to bring the seller section into the second snapshot, then waits
        // again for the pictures this reveals.
        page->collectionView()->setContentOffset({ 0, 400 }, false);
        window->layoutIfNeeded();
        foundation::RunLoop::main().runUntil([] { return net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        settle();
        EXPECT_FALSE(harness.snapshot("home-page-sellers").empty());
    }

}
}
