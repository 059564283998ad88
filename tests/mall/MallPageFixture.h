#pragma once

#include "tests/support/ResidentPageFixture.h"

#include "app/DBOperation.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "mall/detail/WaresOrderSubmitting.h"
#include "server/CartService.h"
#include "server/GoodsService.h"

namespace malltest {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = kNoNetworkText;
// What a page says of a request the service answered with an error.
inline const std::string kServiceToast = kServiceFailureText;
inline constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
inline constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getGoodsDetail";
inline constexpr const char* kCommentsPath = "kvtapp/rest/goodsModuleInfo/getEvaluations";

// A page of a higher layer that the makers hand out: it answers with the class it stands for and keeps
// what the goods detail page hands to the buy-now page.
class ProbeScreen : public BaseViewController, public WaresOrderSubmitting {
public:
    explicit ProbeScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }
    void setWaresDetail(std::shared_ptr<WaresDetail> detail) override { waresDetail = std::move(detail); }
    void setPaymentTypes(std::vector<std::string> types) override { paymentTypes = std::move(types); }
    void setRemainCount(std::string count) override { remainCount = std::move(count); }

    std::shared_ptr<WaresDetail> waresDetail;
    std::vector<std::string> paymentTypes;
    std::string remainCount;

private:
    std::string m_name;
};

// A mall page in a navigation stack on a visible window, signed in as the demo resident 1001 in project 7,
// against the stand-in operator with the demo catalogue and every service module, on a fixed clock.
class MallPageFixture : public testsupport::ResidentPageFixture {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        setClock("2026-12-13 10:00:00");
        startOperatorOnDemoCopy();
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        chooseDemoProject();
        auto& screens = Screens::shared();
        screens.shoppingCart = [] { return std::make_shared<ProbeScreen>("ShoppingCartViewController"); };
        screens.waresOrderSubmit = [] { return std::make_shared<ProbeScreen>("WaresOrderSubmitViewController"); };
        screens.grouponDetail
            = [](const std::string&) { return std::make_shared<ProbeScreen>("GrouponDetailViewController"); };
        openWindow();
    }

    void signIn() { signInAs({ { "userId", "1001" }, { "userAccount", "13800131001" } }); }

    void show(std::shared_ptr<ui::ViewController> page) { showAsRoot(std::move(page)); }
    void push(std::shared_ptr<ui::ViewController> page) { pushAndSettle(std::move(page)); }
    void settle() { settleWithPictures(); }

    operatorstub::GoodsService& goods() { return services->module<operatorstub::GoodsService>(); }
    operatorstub::CartService& cart() { return services->module<operatorstub::CartService>(); }

    // The server's cart of the resident as "project/goods/style/count".
    std::vector<std::string> serverCart()
    {
        std::vector<std::string> lines;
        for (auto& line : cart().cartOf("1001"))
            lines.push_back(line.projectId + "/" + line.goodsId + "/" + line.style + "/" + std::to_string(line.count));
        return lines;
    }
    // The local cart lines of the project as "goods/style/count".
    static std::vector<std::string> localCart()
    {
        std::vector<std::string> lines;
        for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(line->wsId().value_or("") + "/" + line->waresStyle().value_or("") + "/"
                + std::to_string(line->count()));
        return lines;
    }
};
}
