#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "app/Screens.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/journeys/StandInJourney.h"

namespace journeytest {
namespace {

    // Whoever signs in by the demo road meets one resident, with one name and one phone, on every page, and the
    // checkout delivers to the resident's default house.
    class DemoResidentJourney : public StandInJourney {
    protected:
        template<class T>
        std::shared_ptr<T> pushed(std::shared_ptr<ui::ViewController> page)
        {
            stack->pushViewController(std::move(page), false);
            settle();
            return std::dynamic_pointer_cast<T>(stack->topViewController());
        }

        std::shared_ptr<ui::NavigationController> stack;
    };

    TEST_F(DemoResidentJourney, TheProfileTheCheckoutAndTheOrdersShowTheSameResident)
    {
        ASSERT_TRUE(signInByPhone());
        stack = openMeTab();
        ASSERT_TRUE(stack);
        const std::string name = "李雷";
        const std::string phone = "13800138000";

        auto profile
            = pushed<PersonalCenterBaseInfoViewController>(std::make_shared<PersonalCenterBaseInfoViewController>());
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->telLabel()->text(), phone);
        auto editor = pushed<PersonalCenterModBaseInfoViewController>(
            std::make_shared<PersonalCenterModBaseInfoViewController>());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->userName()->text(), name);
        EXPECT_EQ(editor->userAccount()->text(), phone);
        harness.snapshot("journey-demo-resident-profile");
        stack->popToRootViewController(false);
        settle();

        auto cart = pushed<ShoppingCartViewController>(
            Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
        ASSERT_TRUE(cart);
        cart->allCheckBtnClickHandler();
        cart->rightBtnClickHandler();
        settle();
        auto checkout = std::dynamic_pointer_cast<ConfirmOrderViewController>(stack->topViewController());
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

}
}
