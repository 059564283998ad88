/*
 * Tests the order comment list and editor and the arbitration form against the operator server.
 * The data is order C1 of resident 1001, whose three goods lines include one that is already
 * reviewed. Photos follow a chain that paths() reads back from the recorded requests. Each photo
 * is uploaded to the file servlet and then registered, under a picture id for comments or under
 * the order id for arbitration, and the comment or feedback is saved only after every photo is
 * done. editor() and arbitration() open a page, fill in its text and photos and clear the recorded
 * requests, so paths() covers only the submission. Failures are scripted by replacing a handler
 * and undone by clearing scripts and reinstalling the modules.
 */
#include "orders/comments/PersonalCenterArbitrateViewController.h"
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentTableViewCell.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "server/OrderDetailService.h"
#include "server/SuggestionService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/orders/OrdersFixture.h"

namespace orderstest {
namespace {

    using operatorstub::OrderDetailService;
    using operatorstub::OrderService;
    using operatorstub::RecordedRequest;
    using operatorstub::Reply;

    // These are the steps of a submission other than the evaluation save: photo upload, photo
    // registration, and the feedback that carries an arbitration.
    constexpr const char* kServlet = "filemanager/FileUploadAndDownloadServlet";
    constexpr const char* kRegister = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
    constexpr const char* kFeed = "kvtapp/rest/goodsfeedInfo/feedInfo";

    // Wraps text in a string document. The pages read "0" as a refusal.
    Reply textReply(const std::string& text)
    {
        return Reply { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>" + text + "</string>" };
    }

    class OrderForms : public OrdersFixture {
    protected:
        // Runs the shared setup first, so C1 is added to an order module that is already
        // installed. In each line, reviews "0" means the line is still open and "1" means it is
        // reviewed.
        void SetUp() override
        {
            OrdersFixture::SetUp();
            OrderService::Order order;
            order.owner = "1001";
            order.fields = { { "orderId", "C1" }, { "orderNum", "NC1" }, { "state", "已完成" }, { "reviews", "0" },
                { "detailMaterials",
                    "[{\"goodsId\":\"G1\",\"goodsName\":\"苹果\",\"reviews\":\"0\"},"
                    "{\"goodsId\":\"G2\",\"goodsName\":\"香蕉\",\"reviews\":\"1\"},"
                    "{\"goodsId\":\"G3\",\"goodsName\":\"梨\",\"reviews\":\"0\"}]" } };
            orders().addOrder(order);
        }

        // Keeps only the four paths of the submission chain, in request order. The feedback and
        // the evaluation save are both named "save".
        std::vector<std::string> paths() const
        {
            std::vector<std::string> chain;
            for (auto& request : server.requests()) {
                if (request.path == kServlet || request.path == kRegister || request.path == kFeed
                    || request.path == OrderDetailService::kEvaluationsPath)
                    chain.push_back(request.path == kServlet ? "upload"
                            : request.path == kRegister     ? "register"
                                                            : "save");
            }
            return chain;
        }

        // Opens the editor for line G1 of C1. Requests are cleared after the page has loaded, so
        // paths() holds only what the commit sends.
        std::shared_ptr<PersonalCenterCommodityCommentViewController> editor(const std::string& text, int photos)
        {
            auto page = std::make_shared<PersonalCenterCommodityCommentViewController>();
            page->loadBasicData("G1", "C1");
            push(page);
            page->remark()->setText(text);
            std::vector<ui::Image> chosen;
            for (int i = 0; i < photos; ++i)
                chosen.push_back(phototest::quarteredPhoto(60 + 10 * i, 40));
            page->setPhotos(chosen);
            server.clearRequests();
            return page;
        }

        std::shared_ptr<PersonalCenterArbitrateViewController> arbitration(const std::string& text, int photos)
        {
            auto page = std::make_shared<PersonalCenterArbitrateViewController>();
            page->setOrderId("C1");
            push(page);
            if (!text.empty())
                page->remark()->setText(text);
            std::vector<ui::Image> chosen;
            for (int i = 0; i < photos; ++i)
                chosen.push_back(phototest::quarteredPhoto(60 + 10 * i, 40));
            page->setPhotos(chosen);
            server.clearRequests();
            return page;
        }

        // Reads each row's comment button title, adds " (off)" when the button is disabled, and
        // uses "?" for a row that isn't a comment cell.
        static std::vector<std::string> buttons(const PersonalCenterMyOrderCommentViewController& list)
        {
            std::vector<std::string> titles;
            for (int row = 0; row < list.table()->numberOfRowsInSection(0); ++row) {
                auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCommentTableViewCell>(
                    list.table()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
                titles.push_back(cell ? cell->commentBtn()->title(ui::Normal)
                            + (cell->commentBtn()->isEnabled() ? "" : " (off)")
                                      : "?");
            }
            return titles;
        }
    };

    TEST_F(OrderForms, CommentListShowsWhichLinesAreStillOpen)
    {
        auto list = std::make_shared<PersonalCenterMyOrderCommentViewController>();
        list->setOrderId("C1");
        list->setOrderType(0);
        push(list);
        // Lines with reviews 0 offer an enabled comment button, and the reviewed line shows a
        // disabled one.
        EXPECT_EQ(buttons(*list), (std::vector<std::string> { "评价", "已评价 (off)", "评价" }));
        harness.snapshot("order-comment-list");

        auto other = std::make_shared<PersonalCenterMyOrderCommentViewController>();
        other->setOrderId("C1");
        other->setOrderType(2);
        server.clearRequests();
        push(other);
        // An order type of 2 makes the list send no order-detail request.
        EXPECT_TRUE(server.requestsTo("kvtapp/rest/goodsModuleInfo/getOrderDetail").empty()) << "type 2 loads nothing";
    }

    TEST_F(OrderForms, CommentTextMustHoldMoreThanSpacesAndTabs)
    {
        // A text made only of spaces and tabs is refused like the placeholder, while a line break
        // counts as content.
        const std::tuple<const char*, std::string, bool> cases[] = {
            { "the placeholder", PersonalCenterCommodityCommentViewController::Placeholder, false },
            { "spaces and tabs", " \t  ", false },
            { "a line break", "\n", true },
            { "words", "很新鲜", true },
        };
        for (auto& [why, text, sent] : cases) {
            SCOPED_TRACE(why);
            auto page = editor(text, 0);
            page->clickCommit();
            settle();
            // With no photos, an accepted comment is a single save.
            EXPECT_EQ(paths().size(), sent ? 1u : 0u);
            if (!sent) {
                EXPECT_EQ(lastToast(), "请输入评价内容");
            }
            navigation->popToRootViewController(false);
            // Resets C1 to a single unreviewed G1 line before the next case comments on G1 again.
            orders().changeOrder("C1", [](OrderService::Order& order) {
                order.fields["detailMaterials"] = "[{\"goodsId\":\"G1\",\"reviews\":\"0\"}]";
            });
        }
    }

    TEST_F(OrderForms, CommentPhotosGoUnderOnePicIdBeforeTheComment)
    {
        auto page = editor("很新鲜", 2);
        harness.snapshot("order-comment-editor");
        page->clickCommit();
        page->clickCommit(); // a second tap while the first submission runs
        settle();
        // Each photo is uploaded and registered before the next one, and the comment is saved
        // last, only once.
        EXPECT_EQ(paths(), (std::vector<std::string> { "upload", "register", "upload", "register", "save" }));
        auto registrations = server.requestsTo(kRegister);
        auto save = server.lastRequestTo(OrderDetailService::kEvaluationsPath);
        ASSERT_EQ(registrations.size(), 2u);
        ASSERT_TRUE(save);
        auto picId = save->param("picId").value_or("");
        EXPECT_EQ(picId.size(), 36u);
        // Both photos are registered under the picture id that the save then sends.
        EXPECT_EQ(registrations[0].param("orderId"), picId);
        EXPECT_EQ(registrations[1].param("orderId"), picId);
        EXPECT_EQ(save->param("goodsId"), "G1");
        EXPECT_EQ(save->param("orderId"), "C1");
        EXPECT_EQ(save->param("userId"), "1001");
        EXPECT_EQ(lastToast(), "评价成功");
        EXPECT_EQ(topScreen(), root) << "the editor closed";
        auto kept = services.module<OrderDetailService>().evaluations();
        ASSERT_EQ(kept.size(), 1u);
        // The stored evaluation lists both registered files.
        EXPECT_EQ(kept[0].fileIds.size(), 2u);
    }

    TEST_F(OrderForms, ARefusedRegistrationKeepsTheCommentAndTheRetrySkipsRegisteredPhotos)
    {
        auto page = editor("很新鲜", 2);
        auto& files = services.module<operatorstub::SuggestionService>();
        int registrations = 0;
        server.handle(kRegister, [&](const RecordedRequest& request) {
            // The counter keeps running across the retry. Only the second call is refused, so the
            // retry's registration, the third call, reaches the module.
            return ++registrations == 2 ? textReply("0") : files.uploadCrmFiles(server, request);
        });
        page->clickCommit();
        settle();
        EXPECT_EQ(lastToast(), "图片上传失败");
        EXPECT_FALSE(page->committing());
        // A failed photo leaves the editor open, with its text and both photos, ready for another
        // try.
        EXPECT_EQ(page->photos().size(), 2u);
        EXPECT_EQ(page->remark()->text(), "很新鲜");
        EXPECT_EQ(topScreen(), page);
        auto firstPicId = page->picId();

        server.clearRequests();
        page->clickCommit();
        settle();
        // Only the second photo is uploaded and registered again before the save.
        EXPECT_EQ(paths(), (std::vector<std::string> { "upload", "register", "save" }));
        EXPECT_EQ(page->picId(), firstPicId) << "the photo registered before stays under its picture id";
        EXPECT_EQ(lastToast(), "评价成功");
        ASSERT_EQ(services.module<OrderDetailService>().evaluations().size(), 1u);
        EXPECT_EQ(services.module<OrderDetailService>().evaluations()[0].fileIds.size(), 2u);
    }

    TEST_F(OrderForms, GoodsOrderRegistrationLinksAnUploadedFileAndHandsOnTheReply)
    {
        auto page = editor("很新鲜", 0);
        auto fileId = BaseViewController::newFileId();
        bool uploaded = false;
        // Uploads one photo under a fresh file id first, so the registrations below have a real
        // file to link.
        page->uploadImageWithUrl(
            BaseViewController::uploadServletURL(), "", fileId, phototest::quarteredPhoto(60, 40),
            [&](const std::string&) { uploaded = true; }, RequestFailure::quiet("the test looks at what was stored"));
        settle();
        ASSERT_TRUE(uploaded);

        struct Case {
            std::string fileId, recordId, reply;
        };
        auto& files = services.module<operatorstub::SuggestionService>();
        // The uploaded file, again under the same record, under another record, and a file never uploaded.
        for (auto& c : { Case { fileId, "R1", "1" }, Case { fileId, "R1", "1" }, Case { fileId, "R2", "0" },
                 Case { "never-sent", "R1", "0" } }) {
            std::optional<std::string> heard;
            page->uploadImgPathToServer(
                c.recordId, c.fileId, [&](const std::string& reply) { heard = reply; },
                RequestFailure::quiet("the test looks at what was stored"));
            settle();
            // A callback that never runs leaves heard empty, which fails the comparison.
            EXPECT_EQ(heard, c.reply) << c.fileId << " under " << c.recordId;
        }
        // Registering the same file twice under R1 still leaves one entry, and the refused cases
        // store nothing.
        EXPECT_EQ(files.filesOf("R1"), (std::vector<std::string> { fileId }));
        EXPECT_TRUE(files.filesOf("R2").empty());
        auto sent = server.lastRequestTo("kvtapp/rest/goodsOrderInfo/uploadGoodsRemoteFile");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->method, "POST");
        for (auto [key, value] : { std::pair { "fileType", "1" }, { "fileStatu", "0" }, { "doModified", "0" },
                 { "type", "1" }, { "rectId", "R1" } })
            EXPECT_EQ(sent->param(key), value) << key;
        // createTime is a 19-character time stamp.
        EXPECT_EQ(sent->param("createTime").value_or("").size(), 19u);

        // From here on, every registration gets a 500.
        server.handle("kvtapp/rest/goodsOrderInfo/uploadGoodsRemoteFile",
            [](const RecordedRequest&) { return Reply { .status = 500 }; });
        bool failed = false, succeeded = false;
        page->uploadImgPathToServer(
            "R1", fileId, [&](const std::string&) { succeeded = true; },
            RequestFailure::said([&](const RequestError&) { failed = true; }));
        settle();
        EXPECT_TRUE(failed);
        EXPECT_FALSE(succeeded);
        // The failure callback runs, the success callback doesn't, and the service-failure toast
        // is shown.
        EXPECT_EQ(lastToast(), kServiceFailureText) << "a 500 is the service's failure";
    }

    TEST_F(OrderForms, CommentAndArbitrationNeedASignedInResident)
    {
        signOut();
        auto comment = editor("很新鲜", 0);
        comment->clickCommit();
        settle();
        // Signed out, the comment commit shows one alert and sends nothing.
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
        EXPECT_TRUE(paths().empty());
        // The alert is dismissed so it doesn't carry over into the arbitration part.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        navigation->popToRootViewController(false);

        auto arbitrate = arbitration("货不对板", 0);
        arbitrate->navBarRightItemClick();
        settle();
        EXPECT_TRUE(paths().empty());
    }

    TEST_F(OrderForms, ArbitrationChecksItsTextAndProject)
    {
        auto empty = arbitration("", 0);
        // The empty-text check happens before any request, so the toast is already there without
        // settling.
        empty->navBarRightItemClick();
        EXPECT_EQ(lastToast(), "请输入提交内容");
        navigation->popToRootViewController(false);

        // An empty project id makes the form refuse with a toast and send nothing.
        foundation::UserDefaults::standard().setString("projectId", "");
        auto noProject = arbitration("货不对板", 0);
        noProject->navBarRightItemClick();
        settle();
        EXPECT_EQ(lastToast(), "请选择小区");
        EXPECT_TRUE(paths().empty());
    }

    TEST_F(OrderForms, ArbitrationRegistersPhotosUnderTheOrderAndSendsItsPicId)
    {
        auto bare = arbitration("货不对板", 0);
        bare->navBarRightItemClick();
        settle();
        auto feed = server.lastRequestTo(kFeed);
        ASSERT_TRUE(feed);
        // Without photos the feedback carries an empty picId, suggestType 3 and the order id.
        EXPECT_EQ(feed->param("picId"), "");
        EXPECT_EQ(feed->param("suggestType"), "3");
        EXPECT_EQ(feed->param("orderId"), "C1");
        EXPECT_EQ(lastToast(), "提交成功");
        EXPECT_EQ(topScreen(), root);

        auto page = arbitration("少发了一件", 2);
        harness.snapshot("order-arbitration");
        page->navBarRightItemClick();
        settle();
        EXPECT_EQ(paths(), (std::vector<std::string> { "upload", "register", "upload", "register", "save" }));
        // Arbitration registers its photos under the order id C1, not under the picture id.
        for (auto& registration : server.requestsTo(kRegister))
            EXPECT_EQ(registration.param("orderId"), "C1");
        feed = server.lastRequestTo(kFeed);
        ASSERT_TRUE(feed);
        // The feedback then carries the 36-character picture id.
        EXPECT_EQ(feed->param("picId").value_or("").size(), 36u);
        EXPECT_EQ(lastToast(), "提交成功");
    }

    TEST_F(OrderForms, ArbitrationCanBeSentAgainAfterEveryFailure)
    {
        auto page = arbitration("少发了一件", 1);
        // Every upload now gets a 500, so the first photo fails before any registration.
        server.handle(kServlet, [](const RecordedRequest&) { return Reply { .status = 500 }; });
        page->navBarRightItemClick();
        settle();
        EXPECT_EQ(lastToast(), "文件服务器连接失败,请检查后重试");
        EXPECT_FALSE(page->committing()) << "a failed photo leaves the page ready for another try";

        // Clearing the scripts and installing the modules again puts the normal handlers back.
        // Only the feedback is then refused.
        server.clearScripts();
        services.install(server);
        server.handle(kFeed, [](const RecordedRequest&) { return textReply("0"); });
        page->navBarRightItemClick();
        settle();
        EXPECT_EQ(lastToast(), "提交失败");
        EXPECT_EQ(topScreen(), page);

        server.clearScripts();
        services.install(server);
        server.clearRequests();
        page->navBarRightItemClick();
        settle();
        // The photo uploaded and registered on the second try is not sent again.
        EXPECT_EQ(paths(), (std::vector<std::string> { "save" })) << "the photo went through before";
        EXPECT_EQ(lastToast(), "提交成功");
    }

}
}
