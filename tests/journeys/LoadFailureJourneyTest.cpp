#include "access/visitors/MyVisitorViewController.h"
#include "app/Screens.h"
#include "home/butler/MessageViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "server/VisitorService.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using operatorstub::Reply;

constexpr const char* kNoConnection = "无法连接到网络，请检查网络后重试";

// How the operator fails a page's request: an empty reply, a server error, or no answer at all (stopped).
enum class Outage { EmptyReply, ServerError, NoReply };

struct Mode {
    const char* name;
    Outage outage;
};

const Mode kModes[] = {
    { "an empty reply", Outage::EmptyReply },
    { "a 500", Outage::ServerError },
    { "no reply", Outage::NoReply },
};

// A page whose record or list did not come says so, with its failure text and a way to ask again, never as
// an empty list, the end of one, or a false fact; asked again with the operator back, it shows what came.
class LoadFailureJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        me = openMeTab();
        ASSERT_TRUE(me);
        m_port = server.port();
    }

    void TearDown() override
    {
        me.reset();
        SignedInJourney::TearDown();
    }

    void breakOperator(Outage outage, const std::string& path)
    {
        switch (outage) {
        case Outage::EmptyReply:
            server.handle(path, [](const operatorstub::RecordedRequest&) { return Reply { 200, "text/xml", "" }; });
            break;
        case Outage::ServerError:
            server.handle(path, [](const operatorstub::RecordedRequest&) {
                return Reply { 500, "text/plain", "Internal Server Error" };
            });
            break;
        case Outage::NoReply:
            server.stop();
            break;
        }
    }

    void mendOperator(Outage outage)
    {
        if (outage == Outage::NoReply)
            ASSERT_TRUE(server.start(m_port));
        else
            services.install(server);
    }

    // Opens the page with the operator failing it, checks what it says, then asks again with the operator back.
    void walk(const std::string& path, std::function<std::shared_ptr<ui::ViewController>()> open,
        std::function<void(ui::ViewController&)> saysFailure, std::function<std::shared_ptr<ui::Button>(ui::ViewController&)> retry,
        std::function<void(ui::ViewController&)> showsContent, const std::string& snapshot)
    {
        for (auto& mode : kModes) {
            SCOPED_TRACE(mode.name);
            breakOperator(mode.outage, path);
            auto page = open();
            me->pushViewController(page, false);
            settle();
            saysFailure(*page);
            if (mode.outage == Outage::ServerError)
                harness.snapshot(snapshot);
            ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
            auto button = retry(*page);
            ASSERT_TRUE(button);
            ASSERT_TRUE(harness.tap(button));
            settle();
            showsContent(*page);
            me->popToRootViewController(false);
            settle();
        }
    }

    std::shared_ptr<ui::NavigationController> me;
    int m_port { 0 };
};

TEST_F(LoadFailureJourney, AGoodsWhoseRecordDidNotComeIsNeitherOnSaleNorOffTheShelf)
{
    walk(
        "kvtapp/rest/goodsModuleInfo/getGoodsDetail",
        [] {
            auto page = std::make_shared<WaresDetailViewController>();
            page->setWaresId("G1001");
            return page;
        },
        [&](ui::ViewController& shown) {
            auto& page = dynamic_cast<WaresDetailViewController&>(shown);
            ASSERT_TRUE(page.loadFailureView());
            EXPECT_FALSE(page.loadFailureView()->isHidden());
            EXPECT_EQ(page.loadFailureView()->text(), kNoConnection);
            EXPECT_FALSE(page.recordShown());
            for (auto& action : { page.addIntoCartBtn(), page.buyNowBtn(), page.favoriteBtn() })
                EXPECT_FALSE(action->isEnabled()) << action->title(ui::Normal);
            // Even when asked directly, adding refuses for the reason it has.
            AppToast::shareInstance()->removeFromSuperview();
            page.addIntoCartBtnClickHandler();
            EXPECT_NE(toastText(), "商品已下架, 不能加入购物车");
            EXPECT_EQ(toastText(), "商品信息未能加载，请重新加载");
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<WaresDetailViewController&>(shown).loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<WaresDetailViewController&>(shown);
            EXPECT_TRUE(page.recordShown());
            EXPECT_TRUE(page.loadFailureView()->isHidden());
            EXPECT_FALSE(page.tableView()->isHidden());
            EXPECT_EQ(page.waresDetail()->goodsId, "G1001");
            for (auto& action : { page.addIntoCartBtn(), page.buyNowBtn(), page.favoriteBtn() })
                EXPECT_TRUE(action->isEnabled()) << action->title(ui::Normal);
        },
        "journey-goods-detail-failed");
}

TEST_F(LoadFailureJourney, AVisitorListThatDidNotComeIsNotAnEmptyOne)
{
    walk(
        operatorstub::VisitorService::kListPath,
        [] { return Screens::make(Screens::shared().myVisitor, "MyVisitorViewController"); },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MyVisitorViewController&>(shown);
            EXPECT_TRUE(page.dataArray().empty());
            ASSERT_TRUE(page.tableView()->showsLoadFailure());
            auto failure = page.tableView()->loadFailureView();
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_FALSE(failure->text().empty());
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<MyVisitorViewController&>(shown).tableView()->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MyVisitorViewController&>(shown);
            EXPECT_FALSE(page.tableView()->showsLoadFailure());
            EXPECT_TRUE(page.tableView()->loadFailureView()->isHidden());
        },
        "journey-visitor-list-failed");
}

TEST_F(LoadFailureJourney, ANoticeListThatDidNotComeDoesNotSayThereIsNoMore)
{
    walk(
        "kvtapp/rest/goodsModuleInfo/getMsgPushDetail",
        [] { return std::make_shared<MessageViewController>(); },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MessageViewController&>(shown);
            EXPECT_TRUE(page.dataSourceArray().empty());
            EXPECT_FALSE(page.tableView()->isHidden());
            ASSERT_TRUE(page.tableView()->showsLoadFailure());
            ASSERT_TRUE(page.tableView()->loadFailureView());
            EXPECT_FALSE(page.tableView()->loadFailureView()->isHidden());
            EXPECT_EQ(page.tableView()->loadFailureView()->text(), kNoConnection);
            EXPECT_NE(page.loadMoreFooter()->stateText(), "没有更多数据了");
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<MessageViewController&>(shown).tableView()->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MessageViewController&>(shown);
            EXPECT_EQ(page.dataSourceArray().size(), 20u);
            EXPECT_FALSE(page.tableView()->showsLoadFailure());
        },
        "journey-notice-list-failed");
}

}
