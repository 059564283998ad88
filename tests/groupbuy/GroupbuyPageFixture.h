#pragma once

#include "app/RequestFailure.h"
#include "tests/support/ResidentPageFixture.h"

#include "server/GroupBuyService.h"

namespace groupbuytest {

using namespace std::chrono_literals;
using Fields = operatorstub::GroupBuyService::Fields;

inline const std::string kNetworkToast = kNoNetworkText;

// A group-buy page in a navigation stack on a visible window, signed in as the demo resident 1001 in
// project 7, against the stand-in operator with the demo data and every service module. The app's clock and
// the operator's are one fixed clock, at 2026-12-13 10:00:00 unless a test sets another.
class GroupbuyPageFixture : public testsupport::ResidentPageFixture {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        setClock("2026-12-13 10:00:00");
        startOperatorOnDemoCopy([](operatorstub::OperatorServices& modules) {
            modules.module<operatorstub::GroupBuyService>().setNow([] { return foundation::Clock::now(); });
        });
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        chooseDemoProject();
        openWindow();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        waitForRequests();
        closeApp();
        foundation::RunLoop::main().reset();
        apptest::resetPlatform();
    }

    void signIn() { signInAs({ { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800131001" } }); }

    void signOut()
    {
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
    }

    // A deal made for the test ("X1", "X2", ...), of project 7 unless another is named: on sale until the
    // end of next month unless the fields say otherwise.
    std::string addDeal(Fields changes = {}, const std::string& projectId = "7")
    {
        auto id = "X" + std::to_string(++m_made);
        operatorstub::GroupBuyService::Deal deal { projectId,
            { { "goodsId", id }, { "goodsUrl", "goods/cleaning.jpg,goods/milk.jpg" }, { "goodsName", "测试团购" },
                { "label", "三次上门" }, { "goodsPrice", "150.00" }, { "goodsActualPrice", "99.00" },
                { "groupBuyDetail", "日常保洁3次" }, { "goodsDescription", "自带工具" }, { "needAppointment", "1" },
                { "supportBack", "3" }, { "shopName", "洁净家政,会所一楼,0571-88886666" },
                { "details", "page/groupbuy/" + id }, { "isFavorites", "0" }, { "supportCoupons", "" },
                { "sellerId", "S02" }, { "residueStartTime", "" }, { "residueEndTime", "" },
                { "groupBuyStartTime", "2026-12-01 00:00:00" }, { "groupBuyEndTime", "2027-01-31 22:00:00" } },
            {} };
        for (auto& [key, value] : changes)
            deal.set(key, value);
        groupBuys().addDeal(deal);
        return id;
    }

    void show(std::shared_ptr<ui::ViewController> page) { showAsRoot(std::move(page)); }
    void settle() { settleWithPictures(); }

    operatorstub::GroupBuyService& groupBuys() { return services->module<operatorstub::GroupBuyService>(); }

private:
    int m_made { 0 };
};
}
