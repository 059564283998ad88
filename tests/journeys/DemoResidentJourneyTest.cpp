#include "account/addresses/RoadData.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "app/Screens.h"
#include "boot/DemoScreens.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "home/bills/PropertyBillViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/journeys/StandInJourney.h"

namespace journeytest {
namespace {

    // Whoever signs in meets the resident of the phone signed in with, with one name and one phone, on every
    // page; the demo resident signs in with its own phone and the code the SMS gateway took, and the checkout
    // delivers to its default house.
    class DemoResidentJourney : public StandInJourney {
    protected:
        template<class T>
        std::shared_ptr<T> pushed(std::shared_ptr<ui::ViewController> page)
        {
            stack->pushViewController(std::move(page), false);
            settle();
            return std::dynamic_pointer_cast<T>(stack->topViewController());
        }

        // The profile and its editor show the resident's name and phone; back to the tab's first page after.
        void expectProfileOf(const std::string& name, const std::string& phone, const std::string& snapshot)
        {
            auto profile = pushed<PersonalCenterBaseInfoViewController>(
                std::make_shared<PersonalCenterBaseInfoViewController>());
            ASSERT_TRUE(profile);
            EXPECT_EQ(profile->telLabel()->text(), phone) << "手机绑定";
            auto editor = pushed<PersonalCenterModBaseInfoViewController>(
                std::make_shared<PersonalCenterModBaseInfoViewController>());
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->userName()->text(), name);
            EXPECT_EQ(editor->userAccount()->text(), phone);
            harness.snapshot(snapshot);
            stack->popToRootViewController(false);
            settle();
        }

        // The cart with every line ticked, settled: the checkout it opens.
        std::shared_ptr<ConfirmOrderViewController> checkoutOfTheWholeCart()
        {
            auto cart = pushed<ShoppingCartViewController>(
                Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
            if (!cart)
                return nullptr;
            cart->allCheckBtnClickHandler();
            cart->rightBtnClickHandler();
            settle();
            return std::dynamic_pointer_cast<ConfirmOrderViewController>(stack->topViewController());
        }

        std::shared_ptr<ui::NavigationController> stack;
    };

    TEST_F(DemoResidentJourney, TheProfileTheCheckoutAndTheOrdersShowTheSameResident)
    {
        ASSERT_TRUE(signInWithSmsCode("13800138000"));
        EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
        stack = openMeTab();
        ASSERT_TRUE(stack);
        const std::string name = "李雷";
        const std::string phone = "13800138000";

        expectProfileOf(name, phone, "journey-demo-resident-profile");
        if (HasFatalFailure())
            return;

        auto checkout = checkoutOfTheWholeCart();
        ASSERT_TRUE(checkout);
        EXPECT_EQ(checkout->contactLabel()->text(), name + " " + phone);
        EXPECT_EQ(checkout->addressLabel()->text(), "阳光花园  阳光花园 3栋 1单元 1202") << "the default house";
        harness.snapshot("journey-demo-resident-checkout");
        stack->popToRootViewController(false);
        settle();

        auto page = std::make_shared<PersonalCenterMyOrderDetailViewController>();
        page->setOrderId("O3011", 0);
        auto detail = pushed<PersonalCenterMyOrderDetailViewController>(page);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->label("name")->text(), name + " " + phone);
        EXPECT_EQ(detail->label("address")->text(), "阳光花园 3栋 1单元 1202");
        EXPECT_EQ(detail->label("projectName")->text(), "阳光花园");
        harness.snapshot("journey-demo-resident-order");
    }

    // The test account the sign-in page starts with is a resident of its own: its name and phone are the ones
    // shown, never the demo resident's, and it needs no SMS.
    TEST_F(DemoResidentJourney, TheTestAccountSignsInAsItsOwnResident)
    {
        ASSERT_TRUE(signInByPhone());
        EXPECT_TRUE(services.module<operatorstub::SmsGatewayService>().sent().empty()) << "its code is fixed";
        EXPECT_EQ(LoginConfig::Instance().userID(), "1100");
        stack = openMeTab();
        ASSERT_TRUE(stack);
        const std::string name = "体验用户";
        const std::string phone = "15802469357";
        auto centre = std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController());
        ASSERT_TRUE(centre);
        EXPECT_EQ(centre->userName()->text(), name) << "no authenticated house of its own";

        expectProfileOf(name, phone, "journey-test-account-profile");
        if (HasFatalFailure())
            return;

        auto checkout = checkoutOfTheWholeCart();
        ASSERT_TRUE(checkout);
        // The account has no address book of its own yet: the checkout asks for a contact, never the demo
        // resident's.
        EXPECT_EQ(checkout->contactLabel()->text(), "请选择联系人");
        EXPECT_EQ(checkout->addressLabel()->text().find("1202"), std::string::npos) << "not the demo resident's house";
        harness.snapshot("journey-test-account-checkout");
    }

    // Every page that asks for the default house keeps the demo resident's authenticated default house, whether it
    // keeps the first element of the reply or the last: the bill page shows its bills without stopping.
    TEST_F(DemoResidentJourney, EveryPageKeepsTheDefaultHouse)
    {
        ASSERT_TRUE(signInWithSmsCode("13800138000"));
        stack = openTab(0);
        ASSERT_TRUE(stack);
        const std::string house = "B7-3-1202";

        auto bill = pushed<PropertyBillViewController>(openedByName("propertyBill"));
        ASSERT_TRUE(bill);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "the default house is authenticated";
        ASSERT_TRUE(bill->roadData());
        EXPECT_EQ(bill->roadData()->buildingId(), house);
        EXPECT_TRUE(harness.findByText("￥537.00")) << "its bills";
        harness.snapshot("journey-demo-resident-bill");
        stack->popToRootViewController(false);
        settle();

        auto booking = pushed<ServiceOrderViewController>(std::make_shared<ServiceOrderViewController>());
        ASSERT_TRUE(booking);
        ASSERT_TRUE(booking->roadData());
        EXPECT_EQ(booking->roadData()->buildingId(), house);
        EXPECT_TRUE(harness.findByText("阳光花园 3栋 1单元 1202"));
        stack->popToRootViewController(false);
        settle();

        auto older = pushed<SubmitOrderViewController>(openedByName("submitOrder"));
        ASSERT_TRUE(older);
        EXPECT_EQ(older->buildingId(), house);
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }
}
}
