/*
 * Tests the visitor list page and its detail page against the local visitor service. Each test
 * either seeds passes into the service or scripts replies on the list path, and then opens the
 * page through the registered screens. rows reads the four texts of each row cell, and
 * answerListWith serves a queue of reply bodies with delays. Together the tests cover what the
 * list shows and leaves out of the log, that only the newest of overlapping fetches fills it, how
 * failures are shown, the detail page, and the fetch made on return from a new invitation.
 */
#include "access/AccessScreens.h"
#include "access/visitors/MyVisitorTableViewCell.h"
#include "access/visitors/MyVisitorViewController.h"
#include "access/visitors/NewVieitorViewController.h"
#include "access/visitors/TapQRcodeViewController.h"
#include "access/visitors/VisitorDetailTableViewCell.h"
#include "access/visitors/VisitorDetailViewController.h"
#include "app/Screens.h"
#include "platform/media/QRCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadFailureView.h"
#include "tests/access/visitors/VisitorFixture.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <future>

using namespace visitors;
using operatorstub::VisitorService;

namespace {

class VisitorListTest : public VisitorFixture {
protected:
    // Builds a pass for resident 1001 of project 7 with times taken from text. Its keyUrl points
    // at the service's QR path on this server and carries the key in its query.
    VisitorService::Pass pass(const std::string& name, const std::string& start, const std::string& end)
    {
        VisitorService::Pass made;
        made.ownerId = "1001";
        made.projectId = "7";
        made.visitorName = name;
        made.total = 2;
        made.target = "访友";
        made.driveCar = true;
        made.startTime = millisecondsAt(start);
        made.endTime = millisecondsAt(end);
        made.key = "KEY-" + name;
        made.keyUrl = server.baseURL() + VisitorService::kQRCodePath + "?key=" + made.key;
        return made;
    }

    void open()
    {
        registerAccessScreens();
        // Makes the page through the screen registry, as the app does. The ASSERT stops the test
        // if a different type comes back.
        auto made = Screens::make(Screens::shared().myVisitor, "MyVisitorViewController");
        list = std::dynamic_pointer_cast<MyVisitorViewController>(made);
        ASSERT_TRUE(list);
        show(list);
    }

    std::vector<std::vector<std::string>> rows()
    {
        std::vector<std::vector<std::string>> shown;
        for (int index { 0 }; index < list->tableView()->numberOfRowsInSection(0); ++index) {
            auto cell = std::dynamic_pointer_cast<MyVisitorTableViewCell>(
                list->tableView()->cellForRowAtIndexPath({ 0, index }));
            // Rows whose cell is not a visitor row cell are skipped, not reported.
            if (!cell)
                continue;
            shown.push_back({ cell->VisitorName()->text(), cell->startTimeLabel()->text(), cell->endTimeLabel()->text(),
                cell->YorNlabel()->text() });
        }
        return shown;
    }

    // Answers the list requests in turn with these bodies, each after its delay.
    void answerListWith(std::vector<std::pair<std::string, std::chrono::milliseconds>> answers)
    {
        auto queue
            = std::make_shared<std::vector<std::pair<std::string, std::chrono::milliseconds>>>(std::move(answers));
        auto next = std::make_shared<std::atomic<size_t>>(0);
        server.handle(VisitorService::kListPath, [queue, next](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.contentType = "application/json";
            // Requests past the end of the queue repeat its last answer. With one answer, every
            // request gets index 0. The counter and the queue are held by shared_ptr, so every
            // copy of the handler shares them.
            auto index = std::min(next->fetch_add(1), queue->size() - 1);
            reply.body = (*queue)[index].first;
            reply.delay = (*queue)[index].second;
            return reply;
        });
    }

    std::shared_ptr<MyVisitorViewController> list;
};

TEST_F(VisitorListTest, ListsEveryPassWithItsTimesAndWhetherItStillHolds)
{
    auto current = pass("王五", "2015-12-30 10:00", "2015-12-31 10:00");
    // Milliseconds are dropped, not rounded.
    current.startTime += 999;
    visitors->addPass(current);
    visitors->addPass(pass("李四", "2015-12-28 08:30", "2015-12-29 08:30"));
    visitors->addPass(pass("赵六", "2015-12-30 09:00", "2015-12-30 10:00"));
    apptest::LogCapture log;
    auto level = foundation::Log::level();
    // Debug level makes sure any logging of the reply is captured.
    foundation::Log::setLevel(foundation::Log::Level::Debug);
    open();
    foundation::Log::setLevel(level);
    EXPECT_TRUE(log.contains("dict:")) << "the answer is logged";
    for (auto& logged : visitors->passes()) {
        EXPECT_FALSE(log.contains(logged.visitorName)) << "names stay out of the log";
        EXPECT_FALSE(log.contains(logged.key)) << "pass keys stay out of the log";
    }
    EXPECT_EQ(list->title(), "我的访客");
    EXPECT_EQ(server.lastRequestTo(VisitorService::kListPath)->method, "POST");
    EXPECT_EQ(lastForm(VisitorService::kListPath),
        (std::vector<std::pair<std::string, std::string>> {
            { "ownerId", "1001" }, { "version", "1.0" }, { "rst", DoorKeyClient::deviceText(false) } }));
    EXPECT_EQ(rows(),
        (std::vector<std::vector<std::string>> {
            { "王五", "2015-12-30 10:00:00", "2015-12-31 10:00:00", "有效" },
            { "李四", "2015-12-28 08:30:00", "2015-12-29 08:30:00", "无效" },
            { "赵六", "2015-12-30 09:00:00", "2015-12-30 10:00:00", "有效" },
        }));
    harness.snapshot("visitor-list");

    // A minute later the pass that ended at 10:00 no longer holds.
    foundation::Clock::advance(std::chrono::minutes(1));
    // Calling viewWillAppear fetches again, and the rows are redrawn against the advanced clock.
    list->viewWillAppear(false);
    settle();
    EXPECT_EQ(rows().at(2).at(3), "无效");
}

TEST_F(VisitorListTest, OnlyTheNewestFetchFillsTheList)
{
    auto reply = [](const std::string& name) {
        return nlohmann::json { { "code", "IOD00000" }, { "visitors", { { { "visitorName", name } } } } }.dump();
    };
    // The second fetch is answered only once the third has been: its reply always comes last, whatever the
    // machine's load, and must not replace the newer one.
    auto newestAnswered = std::make_shared<std::promise<void>>();
    auto newest = newestAnswered->get_future().share();
    auto count = std::make_shared<std::atomic<int>>(0);
    server.handle(VisitorService::kListPath, [reply, newestAnswered, newest, count](const operatorstub::RecordedRequest&) {
        operatorstub::Reply answer;
        answer.contentType = "application/json";
        // Request 0 comes from opening the page, request 1 is the slow one, and request 2 is the
        // newest. Any later request gets the newest body.
        switch (count->fetch_add(1)) {
        case 0:
            answer.body = reply("old");
            break;
        case 1:
            // Holds this reply until the third reply has been produced, or for at most 10 s.
            newest.wait_for(10s);
            answer.body = reply("slow");
            break;
        case 2:
            answer.body = reply("new");
            newestAnswered->set_value();
            break;
        default:
            answer.body = reply("new");
        }
        return answer;
    });
    open();
    list->viewWillAppear(false);
    // Waits until the slow request is recorded before the next viewWillAppear, so the server
    // receives the two requests in a known order.
    foundation::RunLoop::main().runUntil([&] { return server.requestsTo(VisitorService::kListPath).size() == 2; }, 5s);
    list->viewWillAppear(false);
    foundation::RunLoop::main().runUntil([&] { return server.requestsTo(VisitorService::kListPath).size() == 3; }, 5s);
    settle();
    ASSERT_EQ(list->dataArray().size(), 1u);
    EXPECT_EQ(list->dataArray()[0].visitorName, "new");
}

TEST_F(VisitorListTest, AFailedOrRefusedFetchLeavesTheListEmptyWithoutAWord)
{
    // A refusal or a reply that is no list is said (in the rows' place and by the toast, the shared list failure); a
    // success that names no visitors is an empty list.
    struct Case {
        const char* body;
        bool failed;
    };
    const Case replies[] {
        { R"({"code":"IODB0002","visitors":[{"visitorName":"x"}]})", true },
        { R"({"code":"IOD00000"})", false },
        { R"({"code":"IOD00000","visitors":{"visitorName":"x"}})", false },
        { "<html>busy</html>", true },
    };
    // Each case scripts one reply and opens a fresh list page.
    for (auto& [body, failed] : replies) {
        answerListWith({ { body, 0ms } });
        AppToast::shareInstance()->removeFromSuperview();
        open();
        EXPECT_TRUE(list->dataArray().empty()) << body;
        EXPECT_TRUE(rows().empty()) << body;
        EXPECT_EQ(list->tableView()->showsLoadFailure(), failed) << body;
        // A failed case shows the load-failure view's text as the toast as well. Other cases show
        // no toast.
        EXPECT_EQ(lastToast(), failed ? list->tableView()->loadFailureView()->text() : std::string()) << body;
        EXPECT_TRUE(alertMessages().empty());
    }
    // A 500 status gives the shared service-failure text instead of the load-failure text.
    server.handle(VisitorService::kListPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 500;
        return reply;
    });
    open();
    EXPECT_TRUE(list->dataArray().empty());
    EXPECT_EQ(lastToast(), kServiceFailureText);
}

TEST_F(VisitorListTest, ARowOpensItsDetailWithThePassAndItsSquare)
{
    visitors->addPass(pass("王五", "2016-02-28 00:00", "2016-03-02 00:00"));
    auto keyUrl = visitors->passes()[0].keyUrl;
    // A pass as another service version may send it: a number as text, a null, no "driveCar", unknown keys.
    answerListWith({ { nlohmann::json { { "code", "IOD00000" },
                           { "visitors",
                               { { { "visitorName", "王五" }, { "total", "3" }, { "target", nullptr },
                                   { "startTime", millisecondsAt("2016-02-28 00:00") },
                                   { "endTime", millisecondsAt("2016-03-02 00:00") }, { "keyUrl", keyUrl },
                                   { "gate", "north" } } } } }
                           .dump(),
        0ms } });
    open();
    ASSERT_EQ(list->dataArray().size(), 1u);
    ASSERT_TRUE(harness.tapText("王五"));
    settle();
    auto detail = std::dynamic_pointer_cast<VisitorDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "访客详情");
    std::vector<std::pair<std::string, std::string>> shown;
    // Reads the detail page's six rows. The time row and the QR row have empty right labels, and
    // their contents are checked elsewhere on screen.
    for (int index { 0 }; index < 6; ++index) {
        auto cell = std::dynamic_pointer_cast<VisitorDetailTableViewCell>(
            detail->tableView()->cellForRowAtIndexPath({ 0, index }));
        ASSERT_TRUE(cell) << index;
        shown.emplace_back(cell->leftlabel()->text(), cell->rightlabel()->text());
    }
    // The total sent as text shows as "3", the null target shows empty, and the missing driveCar
    // shows the same "no" value the invitation form sends by default.
    EXPECT_EQ(shown,
        (std::vector<std::pair<std::string, std::string>> { { "姓名", "王五" }, { "来访人数", "3" }, { "来访目的", "" },
            { "是否驾车", "否" }, { "有效时间", "" }, { "访客二维码", "" } }));
    EXPECT_TRUE(harness.findByText("2016-02-28 00:00:00"));
    EXPECT_TRUE(harness.findByText("至2016-03-02 00:00:00"));
    EXPECT_TRUE(harness.findByText("发送给好友"));
    // The reply holds no key, yet the square scans to the stored pass's key, because it is built
    // from keyUrl, which carries that key.
    EXPECT_EQ(media::QRCode::scan(detail->qrView()->image()), "KEY-王五");
    harness.snapshot("visitor-detail");

    ASSERT_TRUE(harness.tap(detail->qrView()));
    settle();
    auto full = std::dynamic_pointer_cast<TapQRcodeViewController>(navigation->topViewController());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->urlStr(), keyUrl);
}

TEST_F(VisitorListTest, TheHeaderButtonOpensANewInvitationAndTheListIsFetchedOnReturn)
{
    open();
    auto fetches = server.requestsTo(VisitorService::kListPath).size();
    ASSERT_TRUE(harness.tapText("+新访客"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<NewVieitorViewController>(navigation->topViewController()));
    // Popping without animation makes the list appear again, and that fetches the list once more.
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(server.requestsTo(VisitorService::kListPath).size(), fetches + 1);
}

}
