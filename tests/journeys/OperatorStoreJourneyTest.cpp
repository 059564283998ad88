#include "checkout/cart/CartCountButton.h"
#include "home/tab/HomeCashCoupon.h"
#include "home/tab/HomeViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/journeys/CartPage.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/OperatorProgram.h"
#include "tests/support/SmallDisk.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace journeytest;
namespace fs = std::filesystem;

// The demo resident's app against the brellisk-operator program itself, as the demo runs them, with the operator's
// store on a small disk of its own that the journey fills and frees.
class OperatorStoreJourney : public CartPageJourney {
protected:
    void SetUp() override
    {
        CartPageJourney::SetUp();
        if (HasFatalFailure())
            return;
        std::string why;
        disk = testsupport::SmallDisk::mount(home.path() / "operator-disk", 16 << 20, why);
        if (!disk)
            GTEST_SKIP() << why;
    }

    // A start of the operator on its store; the app is sent to it once it listens. Nothing when it ends first.
    std::unique_ptr<testsupport::OperatorProgram> startOperator()
    {
        auto folder = home.path() / ("operator-" + std::to_string(++starts));
        auto program = std::make_unique<testsupport::OperatorProgram>(folder,
            testsupport::OperatorProgram::Options { BRELLISK_OPERATOR_PROGRAM, BRELLISK_DEMO_DATA,
                disk->folder() / "operator.db", disk->folder() / "uploads", {} });
        if (auto base = program->baseURL())
            AppConfig::useOperatorAt(*base);
        else
            lastEnded = program->console();
        return program;
    }

    // The home page hands the demo resident the first-login coupon, with its gift picture over the tabs: the
    // resident opens it, as at the demo's first start.
    void openTheGift()
    {
        settle();
        auto tabs = shell();
        ASSERT_TRUE(tabs);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        auto page = stack ? std::dynamic_pointer_cast<HomeViewController>(stack->topViewController()) : nullptr;
        ASSERT_TRUE(page);
        if (page->cashCoupon() && page->cashCoupon()->isShowing())
            page->cashCoupon()->openBtn();
        settle();
        AppToast::shareInstance()->removeFromSuperview();
    }

    std::unique_ptr<testsupport::SmallDisk> disk;
    int starts { 0 };
    std::string lastEnded;
};

// The resident adds two more bottles of milk on the cart page, and the operator answers both as kept. It is stopped;
// while the disk under its store has no room, it is started twice and each time ends saying so. Started with room
// again, it answers the cart as the resident left it, and the cart page shows that, not the demo's cart.
TEST_F(OperatorStoreJourney, TheCartKeptBeforeTheDiskFilledIsThereOnceTheOperatorStartsWithRoom)
{
    auto first = startOperator();
    ASSERT_TRUE(lastEnded.empty()) << lastEnded;
    launch();
    ASSERT_NO_FATAL_FAILURE(openTheGift());
    auto cart = openCart();
    ASSERT_TRUE(cart);
    auto demoCart = cartPageLines(*cart);
    auto milk
        = std::find_if(demoCart.begin(), demoCart.end(), [](auto& line) { return line.starts_with("G1002/1L/"); });
    ASSERT_NE(milk, demoCart.end()) << "the demo resident's cart holds milk";
    auto bottles = std::stoi(milk->substr(std::string("G1002/1L/").size()));
    for (int tap = 0; tap < 2; ++tap) {
        auto row = cartRow(*cart, *app->window(), "G1002", "1L");
        ASSERT_TRUE(row);
        ASSERT_TRUE(harness.tap(row->countBtn()->plusBtn()));
        settle();
    }
    auto left = cartPageLines(*cart);
    ASSERT_NE(std::find(left.begin(), left.end(), "G1002/1L/" + std::to_string(bottles + 2)), left.end());
    ASSERT_EQ(first->stop(), 0) << first->console();

    disk->fill();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        lastEnded.clear();
        auto refused = startOperator();
        EXPECT_EQ(refused->waitForExit(), 1) << refused->console();
        EXPECT_NE(lastEnded.find("cannot open the store " + (disk->folder() / "operator.db").string()
                      + ": no room left on the disk that holds it"),
            std::string::npos)
            << lastEnded;
    }

    disk->free();
    lastEnded.clear();
    auto roomy = startOperator();
    ASSERT_TRUE(lastEnded.empty()) << lastEnded;
    cart = openCart();
    ASSERT_TRUE(cart);
    harness.snapshot("journey-cart-after-operator-restarts-on-full-disk");
    EXPECT_EQ(cartPageLines(*cart), left) << "the cart as the operator answered it, not the demo's";
    EXPECT_NE(cartPageLines(*cart), demoCart);
    for (auto& each : fs::directory_iterator(disk->folder()))
        EXPECT_EQ(each.path().filename().string().find(".damaged"), std::string::npos) << each.path();
    EXPECT_EQ(roomy->stop(), 0);
}

}
