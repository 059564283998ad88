/*
 * Exercises the butler notice list and its detail page against a stub server whose project "7"
 * holds the notices each test installs. Each test sets the notices, opens a fresh list controller
 * pushed over a plain root, and drives paging through loadMore and reloadFromStart. settle() lets
 * the pending fetch and UI work finish before any check. Paging is read through dataSourceArray,
 * pageNum and the load-more footer, and failures through the last toast. The mark-all-read button
 * and row selection are checked through the requests recorded at the detail path, and a table of
 * cases checks one cell's layout from single notice records.
 */
#include "home/butler/MessageDetailViewController.h"
#include "home/butler/MessageViewCellTableViewCell.h"
#include "home/butler/MessageViewController.h"
#include "home/butler/NoticeFetcher.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"
#include "tests/home/HomePageFixture.h"

namespace homepage {
namespace {

    // Both the per-notice detail page and the mark-all-read call are requested at this path; the
    // tests tell them apart only by their query parameters.
    constexpr const char* kNoticeDetailPath = "kvtapp/property_GbSlideInfo_showDetailsClientPage.do";

    // Builds count notices with ids N1 to Ncount. Odd numbers get the "物业" sender and even ones
    // "系统", and the number goes into the title. So n = 3 gives id "N3" and title "【通知】第3条", which
    // the row-opening test expects at row index 2.
    std::vector<Item> numberedNotices(int count)
    {
        std::vector<Item> notices;
        for (int n = 1; n <= count; ++n) {
            auto item = notice("N" + std::to_string(n), n % 2 ? "物业" : "系统", "【通知】第" + std::to_string(n) + "条");
            // Every notice starts unread so the read-marking tests can see which ones lost the
            // mark.
            item["newsRead"] = "未读";
            notices.push_back(item);
        }
        return notices;
    }

    // The notice list pushed over a plain root page, signed in as 1001 in project 7.
    class NoticeListTest : public HomePageFixture {
    protected:
        // Replaces the whole notice list of project "7" on the stub. It must run before openList
        // or reloadFromStart, since the list reads the notices only when it fetches.
        void setNotices(std::vector<Item> notices)
        {
            operatorstub::HomeService::Project project;
            project.notices = std::move(notices);
            setProject("7", project);
        }

        // Builds a fresh navigation stack on each call, so in a loop every case starts again at
        // page 1. The plain root underneath keeps the list inside a navigation stack it can push
        // the detail page onto. settle() lets the first page fetch land before the caller checks
        // it.
        void openList()
        {
            navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
            window->setRootViewController(navigation);
            list = std::make_shared<MessageViewController>();
            navigation->pushViewController(list, false);
            settle();
        }

        std::vector<std::string> shownIds() const
        {
            std::vector<std::string> ids;
            // A notice without an id shows as an empty string rather than failing the test.
            for (auto& notice : list->dataSourceArray())
                ids.push_back(notice.msgIdString.value_or(""));
            return ids;
        }

        bool noMoreData() const { return list->loadMoreFooter()->hasNoMoreData(); }

        std::shared_ptr<MessageViewController> list;
    };

    TEST_F(NoticeListTest, PagesOfTwentyEndAtAShortPage)
    {
        struct Case {
            int notices;
            size_t firstPage;
            bool noMoreAtOnce;
            size_t afterLoadMore;
            // Page fetches of two load-mores in a row.
            size_t loadMoreRequests;
        };
        // Traced per row: 25 notices give a full page of 20, then a short page of 5, so the footer
        // closes and the second load-more sends nothing (one request). 20 gives a full page and
        // then an empty one (one request). 19 is short at once, so neither load-more asks (none).
        // 40 gives two full pages, so the footer stays open and the second load-more asks for page
        // 3 (two requests).
        const Case cases[] {
            { 25, 20, false, 25, 1 },
            { 20, 20, false, 20, 1 },
            { 19, 19, true, 19, 0 },
            { 40, 20, false, 40, 2 },
        };
        for (auto& c : cases) {
            setNotices(numberedNotices(c.notices));
            openList();
            // Forgets the first-page fetch so loadMoreRequests counts only what the two load-mores
            // send.
            server.clearRequests();
            EXPECT_EQ(list->dataSourceArray().size(), c.firstPage) << c.notices;
            EXPECT_EQ(noMoreData(), c.noMoreAtOnce) << c.notices;

            list->loadMore();
            settle();
            EXPECT_EQ(list->dataSourceArray().size(), c.afterLoadMore) << c.notices;
            // Only the 40-notice case brings back a full second page, so only it leaves the footer
            // open.
            EXPECT_EQ(noMoreData(), c.afterLoadMore < 40) << c.notices;
            if (c.notices == 25) {
                EXPECT_EQ(shownIds().back(), "N25");
            }
            list->loadMore();
            settle();
            EXPECT_EQ(requestsTo(kNoticePath), c.loadMoreRequests)
                << c.notices << ": load-more asks only while every page came back full";
        }
    }

    TEST_F(NoticeListTest, PagesAskForTheResidentsProjectWithEscapedValues)
    {
        setNotices(numberedNotices(25));
        // The stored project id carries its own "&userId=" text. The recorded parameters show it
        // arrived as one projectId value beside the real userId, which holds only if the value is
        // escaped.
        foundation::UserDefaults::standard().setString("projectId", "7&userId=9");
        openList();
        auto request = server.lastRequestTo(kNoticePath);
        ASSERT_TRUE(request);
        EXPECT_EQ(params(*request),
            (std::vector<std::string> {
                "projectId=7&userId=9", "userId=1001", "toModule=1", "pageNum=1", "perSize=20" }));
        // The detail and mark-all-read URLs escape each value: "&" and "=" become %26 and %3D, a
        // space becomes %20 and "#" becomes %23.
        EXPECT_EQ(NoticeFetcher::detailURL("1001", "9&x=1"),
            AppConfig::webAppBase() + "property_GbSlideInfo_showDetailsClientPage.do?userId=1001&newsId=9%26x%3D1");
        EXPECT_EQ(NoticeFetcher::markAllReadURL("a b", "7#"),
            AppConfig::webAppBase() + "property_GbSlideInfo_showDetailsClientPage.do?userId=a%20b&projectId=7%23&onekeyRead=yes");
    }

    TEST_F(NoticeListTest, AnOutageKeepsTheRowsAndThePageAndSaysSo)
    {
        // 45 notices and one load-more leave 40 rows at page 2, so a failed reload would show both
        // as lost rows and as a reset page number.
        setNotices(numberedNotices(45));
        openList();
        list->loadMore();
        settle();
        ASSERT_EQ(list->dataSourceArray().size(), 40u);
        ASSERT_EQ(list->pageNum(), 2);

        struct Case {
            const char* name;
            operatorstub::Reply reply;
        };
        // One outage answers with an error status and an HTML body, the other with a default reply
        // whose body is not XML; both must end the same way.
        const Case outages[] {
            { "server error", { .status = 503, .contentType = "text/html", .body = "<html>busy</html>" } },
            { "not XML", { .body = "upstream timed out" } },
        };
        for (auto& c : outages) {
            auto reply = c.reply;
            server.handle(kNoticePath, [reply](const operatorstub::RecordedRequest&) { return reply; });
            // Clears any earlier toast so lastToast reports only what this step showed.
            AppToast::shareInstance()->removeFromSuperview();
            list->reloadFromStart();
            settle();
            EXPECT_EQ(list->dataSourceArray().size(), 40u) << c.name;
            EXPECT_EQ(list->pageNum(), 2) << c.name << ": the paging state stays";
            EXPECT_EQ(lastToast(), kServiceFailureText) << c.name;
            EXPECT_FALSE(list->tableView()->isHidden()) << c.name;

            AppToast::shareInstance()->removeFromSuperview();
            list->loadMore();
            settle();
            EXPECT_EQ(list->dataSourceArray().size(), 40u) << c.name;
            EXPECT_EQ(list->pageNum(), 2) << c.name << ": a failed load-more asks for the same page next time";
            EXPECT_EQ(lastToast(), kServiceFailureText) << c.name;
        }

        // No server at all.
        server.stop();
        AppToast::shareInstance()->removeFromSuperview();
        list->reloadFromStart();
        settle();
        EXPECT_EQ(list->dataSourceArray().size(), 40u);
        EXPECT_EQ(lastToast(), kNetworkToast);
    }

    TEST_F(NoticeListTest, AValidEmptyPageEmptiesTheListWithoutAToast)
    {
        setNotices(numberedNotices(3));
        openList();
        ASSERT_EQ(list->dataSourceArray().size(), 3u);
        // An empty but well-formed page is a real result: it empties the rows, hides the table and
        // shows the no-notice picture in its place, with no failure toast.
        setNotices({});
        AppToast::shareInstance()->removeFromSuperview();
        list->reloadFromStart();
        settle();
        EXPECT_TRUE(list->dataSourceArray().empty());
        EXPECT_EQ(lastToast(), "");
        EXPECT_TRUE(list->tableView()->isHidden());
        auto empty = list->backgroundImg();
        ASSERT_TRUE(empty->superview());
        EXPECT_FALSE(empty->isHidden());
        EXPECT_EQ(empty->frame(), ui::Rect(87.5, 50, 200, 180));
        EXPECT_EQ(empty->image().name(), "noNoticeImg");
    }

    TEST_F(NoticeListTest, MarkAllReadClearsTheUnreadMarksAndReloadsPageOne)
    {
        setNotices(numberedNotices(25));
        openList();
        list->loadMore();
        settle();
        ASSERT_EQ(list->dataSourceArray().size(), 25u);
        server.clearRequests();

        // The mark-all-read button is the first subview of the navigation bar's right view.
        ASSERT_TRUE(harness.tap(list->navRightView()->subviews().front()));
        settle();
        auto marked = server.lastRequestTo(kNoticeDetailPath);
        ASSERT_TRUE(marked);
        EXPECT_EQ(params(*marked), (std::vector<std::string> { "userId=1001", "projectId=7", "onekeyRead=yes" }));
        // After marking, the list reloads from page 1, so the 25 rows shrink to the first 20 and
        // none of them keeps the unread mark.
        EXPECT_EQ(list->pageNum(), 1);
        ASSERT_EQ(list->dataSourceArray().size(), 20u) << "back to the first page";
        for (auto& notice : list->dataSourceArray())
            EXPECT_NE(notice.newsReadString, "未读") << notice.msgIdString.value_or("");
    }

    TEST_F(NoticeListTest, ARowOpensItsNoticeAndComingBackReloadsPageOne)
    {
        setNotices(numberedNotices(25));
        openList();
        list->loadMore();
        settle();
        ASSERT_EQ(list->dataSourceArray().size(), 25u);

        harness.snapshot("notice-list");
        auto table = list->tableView();
        // Section 0, row 2 is the third notice, N3.
        list->didSelectRowAtIndexPath(*table, ui::IndexPath { 0, 2 });
        settle();
        auto detail = std::dynamic_pointer_cast<MessageDetailViewController>(topScreen());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->messageMsgid(), "N3");
        auto page = server.lastRequestTo(kNoticeDetailPath);
        ASSERT_TRUE(page);
        EXPECT_EQ(params(*page), (std::vector<std::string> { "userId=1001", "newsId=N3" }));
        EXPECT_EQ(detail->webView()->title(), "【通知】第3条");
        harness.snapshot("notice-detail");

        // Coming back reloads the list from page 1. On the stub only the opened notice lost its
        // unread mark, so row 2 is read and row 3 still unread.
        popBack();
        EXPECT_EQ(list->dataSourceArray().size(), 20u);
        EXPECT_EQ(list->pageNum(), 1);
        EXPECT_NE(list->dataSourceArray()[2].newsReadString, "未读") << "opening a notice reads it";
        EXPECT_EQ(list->dataSourceArray()[3].newsReadString, "未读");
    }

    TEST_F(NoticeListTest, CardsShowTheSenderTheUnreadMarkTheCutTitleAndThePicture)
    {
        struct Case {
            Item notice;
            bool property;
            bool unread;
            bool checkShown;
            std::string title;
            bool picture;
        };
        // Overlays extra keys on a notice record, so a case can set newsRead or picture without
        // another helper.
        auto item = [](Item base, std::initializer_list<std::pair<const std::string, std::string>> more) {
            for (auto& [key, value] : more)
                base[key] = value;
            return base;
        };
        // Read per case: the "物业" sender picks the property badge, and anything else, even an
        // empty sender, picks the system one. The unread mark shows only for newsRead "未读", and
        // the check view hides for the "链接" type. The title keeps what follows the bracketed
        // prefix, and a title with no prefix, as in D, shows empty. The picture shows only when a
        // picture key is set.
        const Case cases[] {
            { item(notice("A", "物业", "【通知】停水"), { { "newsRead", "未读" } }), true, true, true, "停水", false },
            { item(notice("B", "系统", "【图文消息】消防", "图文消息"), { { "picture", "notice/fire.jpg" } }), false, false,
                true, "消防", true },
            { item(notice("C", "物业", "【其他】很长很长的标题", "链接"), { { "newsRead", "已读" } }), true, false, false,
                "很长很长的标题", false },
            { notice("D", "", "短", "图文消息"), false, false, true, "", false },
        };
        for (auto& c : cases) {
            auto cell = MessageViewCellTableViewCell::make();
            // The cell is laid out at a fixed 375-point width and the class's row height, so the
            // title heights below do not depend on the window.
            cell->setFrame({ 0, 0, 375, MessageViewCellTableViewCell::kRowHeight });
            MessageModel model { Record(c.notice.begin(), c.notice.end()) };
            cell->setMessageModelData(model);
            cell->layoutIfNeeded();
            auto id = c.notice.at("msgId");
            EXPECT_EQ(cell->newsTypeImageView()->image().name(), c.property ? "propertyBg" : "systemBg")
                << id;
            EXPECT_EQ(cell->newsReadImageView()->isHidden(), !c.unread) << id;
            EXPECT_EQ(cell->checkView()->isHidden(), !c.checkShown) << id;
            EXPECT_EQ(cell->title()->text(), c.title) << id;
            EXPECT_EQ(cell->img()->isHidden(), !c.picture) << id;
            // The title area is 35 points tall when the check view shows and 197 when it is
            // hidden.
            EXPECT_EQ(cell->titleHeight(), c.checkShown ? 35 : 197) << id;
        }
    }

}
}
