#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/Screens.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "server/CartService.h"
#include "tests/app/RawDatabase.h"
#include "tests/app/StorageFaults.h"
#include "tests/journeys/CartPage.h"
#include "tests/journeys/FullStorage.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/SmallDisk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

namespace {

using namespace journeytest;
using Line = operatorstub::CartService::Line;
using Lines = std::vector<std::string>;

constexpr const char* kCartDetailPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
constexpr const char* kCartSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";

// The resident's cart file on the phone, as the storage under it fails or it comes to harm between two runs of the
// app; the server's copy of the cart holds five units of four lines.
class CartStorageJourney : public CartPageJourney {
protected:
    void prepareServices() override
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse("2026-12-13 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        services.module<operatorstub::CartService>().setCart("1001",
            { Line { "7", "G1003", "标准", 1, {} }, Line { "7", "G1001", "5kg", 2, {} },
                Line { "7", "G1002", "1L", 1, {} }, Line { "7", "G1002", "2L", 1, {} } });
    }

    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        CartPageJourney::TearDown();
        DBOperation::Instance().close();
    }

    // What an earlier run left on the phone: one line of rice, which the server's cart holds twice.
    static void leaveLocalCart()
    {
        CartWares rice;
        rice.goodsId = "G1001";
        rice.goodsName = "东北大米";
        rice.goodsPrice = "39.90";
        rice.goodsActualPrice = "45.00";
        rice.sellerId = "S01";
        rice.sellerName = "邻家生鲜";
        rice.deliveryType = "1";
        rice.moduleType = "1";
        rice.selectedStyle = "5kg";
        ASSERT_TRUE(DBOperation::Instance().insertWaresData(rice));
        DBOperation::Instance().close();
    }

    static Lines localCart()
    {
        Lines lines;
        for (auto& each : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(each->wsId().value_or("") + "/" + each->waresStyle().value_or("") + "/"
                + std::to_string(each->count()));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static Lines serverLines() { return { "G1001/5kg/2", "G1002/1L/1", "G1002/2L/1", "G1003/标准/1" }; }

    static Lines alerts()
    {
        Lines told;
        for (auto& alert : ui::AlertView::visibleAlerts())
            told.push_back(alert->message());
        return told;
    }

    static std::vector<std::filesystem::path> damagedCopies()
    {
        std::vector<std::filesystem::path> found;
        for (auto& entry : std::filesystem::directory_iterator(DBOperation::databasePath().parent_path())) {
            if (entry.path().filename().string().starts_with("Brellisk.db.damaged-"))
                found.push_back(entry.path());
        }
        return found;
    }

    // The goods page of G1004 over the cart page, its style "5斤" chosen.
    void openGoodsOver(ShoppingCartViewController& cart)
    {
        auto stack = cart.navigationController();
        ASSERT_TRUE(stack);
        stack->pushViewController(
            Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1004")), false);
        settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<WaresDetailViewController>(stack->topViewController()));
        ASSERT_TRUE(harness.tapText("5斤"));
    }

    static Lines pageLines(const ShoppingCartViewController& cart) { return cartPageLines(cart); }

    // The app starts on a cart file that came to harm: it is kept aside, the resident is told once, and the new file
    // is filled from the server's cart at once, the shared cart bar counting it.
    void expectKeptAsideToldAndRefilled()
    {
        auto asked = server.requestsTo(kCartDetailPath).size();
        launch();
        settle();
        EXPECT_EQ(alerts(), (Lines { "购物车文件已损坏，已另存备查并重新建立，购物车将从服务器重新获取" }));
        EXPECT_EQ(damagedCopies().size(), 1u);
        EXPECT_TRUE(harness.runUntil([&] { return server.requestsTo(kCartDetailPath).size() > asked; }))
            << "the server's cart is asked for";
        settle();
        EXPECT_EQ(localCart(), serverLines());
        EXPECT_EQ(CartBottomBar::instanceCartBottomBar()->totalCount(), 5);
    }
};

TEST_F(CartStorageJourney, ADamagedCartFileIsRefilledFromTheServersCartAtOnce)
{
    std::filesystem::create_directories(DBOperation::databasePath().parent_path());
    std::ofstream(DBOperation::databasePath()) << "not a database";
    expectKeptAsideToldAndRefilled();
    harness.snapshot("journey-cart-damaged-refilled");

    // The next start finds a whole file: nothing to tell, nothing asked for on its account.
    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    app.reset();
    DBOperation::Instance().close();
    auto asked = server.requestsTo(kCartDetailPath).size();
    launch();
    settle();
    EXPECT_TRUE(alerts().empty());
    // The tab shell fills the cart from the server's once as it loads; the file asks for nothing more.
    EXPECT_EQ(server.requestsTo(kCartDetailPath).size(), asked + 1);
    EXPECT_EQ(localCart(), serverLines());
}

// SQLite takes a file shorter than a page for a new database and a file without its tables for one that never had
// them; either would start an empty cart without a word. A table of the cart's name with other columns would fail
// every use: a blank cart page, every add refused.
TEST_F(CartStorageJourney, ACartFileCutShortOrRobbedOfItsTableCountsAsDamaged)
{
    struct Case {
        const char* name;
        std::function<void()> harm;
    };
    for (auto& c : { Case { "cut to 1 byte", [] { std::filesystem::resize_file(DBOperation::databasePath(), 1); } },
             Case { "cut to 100 bytes", [] { std::filesystem::resize_file(DBOperation::databasePath(), 100); } },
             Case { "its table dropped", [] { RawDatabase().run("DROP TABLE shop_cart_list_13800138000"); } },
             Case { "its table of other columns", [] {
                       RawDatabase().run("DROP TABLE shop_cart_list_13800138000; CREATE TABLE "
                                         "shop_cart_list_13800138000 (id INTEGER PRIMARY KEY, goods TEXT, n INTEGER)");
                   } } }) {
        SCOPED_TRACE(c.name);
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        leaveLocalCart();
        c.harm();
        expectKeptAsideToldAndRefilled();
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        app.reset();
        DBOperation::Instance().close();
        std::filesystem::remove(DBOperation::databasePath());
    }
}

// An empty cart file is the one a start on a full storage leaves, its first page never written: it is a new file, not
// damage. Nothing is said, nothing is set aside, and the tab shell fills it from the server's cart as ever.
TEST_F(CartStorageJourney, AnEmptyCartFileIsANewOneWithNothingSaidOrSetAside)
{
    std::filesystem::create_directories(DBOperation::databasePath().parent_path());
    std::ofstream(DBOperation::databasePath()).close();
    launch();
    settle();
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(damagedCopies().empty());
    EXPECT_TRUE(harness.runUntil([&] { return server.requestsTo(kCartDetailPath).size() > 0; }));
    settle();
    EXPECT_EQ(localCart(), serverLines());
}

// A cart file that cannot be written: the cart page shows what it holds, and says why the server's cart did not
// replace it.
TEST_F(CartStorageJourney, AReadOnlyCartFileIsShownAndTheReasonGiven)
{
    leaveLocalCart();
    StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::ReadOnlyFile);
    launch();
    settle();
    auto cart = openCart();
    ASSERT_TRUE(cart);
    EXPECT_EQ(pageLines(*cart), (Lines { "G1001/5kg/1" }));
    EXPECT_EQ(toastText(), "购物车文件只读，购物车未能从服务器更新");
    harness.snapshot("journey-cart-read-only");
}

// A full disk: nothing can be written beside the cart file, not even the journal's shared memory. The cart reads as
// it was, no empty journal is left behind, and each change that fails says that the storage is full.
TEST_F(CartStorageJourney, OnAFullDiskTheCartReadsAndEveryFailedSaveSaysWhy)
{
    leaveLocalCart();
    auto folder = DBOperation::databasePath().parent_path();
    StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
    launch();
    settle();
    EXPECT_FALSE(std::filesystem::exists(folder / "Brellisk.db-shm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Brellisk.db-wal"));
    auto cart = openCart();
    ASSERT_TRUE(cart);
    EXPECT_EQ(pageLines(*cart), (Lines { "G1001/5kg/1" }));
    EXPECT_EQ(toastText(), "手机存储空间已满，购物车未能从服务器更新");
    FullStorage::expectTold();
    harness.snapshot("journey-cart-disk-full");

    // Adding from a goods page fails with the same reason, and the server's cart hears nothing of it.
    ASSERT_NO_FATAL_FAILURE(openGoodsOver(*cart));
    auto saves = server.requestsTo(kCartSavePath).size();
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(toastText(), "手机存储空间已满，暂时无法加入购物车");
    EXPECT_EQ(server.requestsTo(kCartSavePath).size(), saves);
}

// The disk was full when the app started, so the cart file was opened for reading; once space is freed the next
// change saves, without waiting for the next start.
TEST_F(CartStorageJourney, OnceSpaceIsFreedTheNextChangeOfTheCartSaves)
{
    leaveLocalCart();
    StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
    launch();
    settle();
    auto cart = openCart();
    ASSERT_TRUE(cart);
    FullStorage::expectTold();
    ASSERT_NO_FATAL_FAILURE(openGoodsOver(*cart));
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(toastText(), "手机存储空间已满，暂时无法加入购物车");
    EXPECT_TRUE(alerts().empty()) << "told once";
    EXPECT_EQ(localCart(), (Lines { "G1001/5kg/1" }));

    faults.setFault(StorageFaults::Fault::None);
    auto saves = server.requestsTo(kCartSavePath).size();
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(toastText(), "已添加到购物车");
    EXPECT_EQ(localCart(), (Lines { "G1001/5kg/1", "G1004/5斤/1" }));
    EXPECT_EQ(server.requestsTo(kCartSavePath).size(), saves + 1) << "the server's cart hears of the change";
    EXPECT_FALSE(DBOperation::Instance().isReadOnly());
}
// A full disk under a phone that keeps no cart line yet: the server's lines it read are shown, with the reason they
// could not be kept, never the empty cart's prompt. The disk is full as the storage shim fails SQLite's writes, and
// (where the test may mount) as a real small file system under the documents is filled up.
TEST_F(CartStorageJourney, OnAFullDiskWithNoLineKeptTheServersLinesAreShownAndTheReasonGiven)
{
    enum class Disk { Shim, SmallTmpfs };
    for (auto kind : { Disk::Shim, Disk::SmallTmpfs }) {
        SCOPED_TRACE(kind == Disk::Shim ? "storage shim" : "small tmpfs");
        app.reset();
        DBOperation::Instance().close();
        auto documents = DBOperation::databasePath().parent_path();
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(documents);
        std::unique_ptr<StorageFaults> faults;
        std::unique_ptr<testsupport::SmallDisk> disk;
        if (kind == Disk::Shim) {
            faults = std::make_unique<StorageFaults>(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
        } else {
            std::string why;
            disk = testsupport::SmallDisk::mount(documents, 1 << 20, why);
            if (!disk) {
                std::cout << "[ SKIPPED  ] the small tmpfs: " << why << std::endl;
                continue;
            }
            disk->fill();
        }
        launch();
        settle();
        auto cart = openCart();
        ASSERT_TRUE(cart);
        EXPECT_EQ(pageLines(*cart), serverLines());
        EXPECT_EQ(toastText(), "手机存储空间已满，购物车未能从服务器更新");
        FullStorage::expectTold();
        EXPECT_FALSE(cart->cartBottomView()->isHidden());
        EXPECT_FALSE(cart->loadFailure());
        if (kind == Disk::Shim)
            harness.snapshot("journey-cart-disk-full-nothing-kept");
        app.reset();
        settle();
        DBOperation::Instance().close();
    }
}

// On a full disk a quantity change can be kept neither for a line the phone kept nor for one of the server's lines
// shown because nothing could be kept: either way the resident hears that the storage is full, the line keeps its
// quantity and the server's cart hears nothing of it.
TEST_F(CartStorageJourney, OnAFullDiskAQuantityChangeSaysTheStorageIsFull)
{
    struct Case {
        const char* name;
        bool lineKept;
        Lines shown;
        const char* toast;
    };
    const Case cases[] = {
        { "a line the phone kept", true, { "G1001/5kg/1" }, "手机存储空间已满，数量未能更改" },
        { "a line of the server's cart", false, serverLines(), "手机存储空间已满，请清理后重试" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        DBOperation::Instance().close();
        auto documents = DBOperation::databasePath().parent_path();
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(documents);
        if (c.lineKept) {
            ASSERT_NO_FATAL_FAILURE(leaveLocalCart());
        }
        StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
        launch();
        settle();
        auto cart = openCart();
        ASSERT_TRUE(cart);
        ASSERT_EQ(pageLines(*cart), c.shown);
        FullStorage::expectTold();
        auto row
            = std::dynamic_pointer_cast<ShoppingCartTableViewCell>(cart->tableView()->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(row);
        auto count = std::to_string(cart->cartGoodsArray().at(0).at(0)->count());
        EXPECT_EQ(row->countBtn()->countTextField()->text(), count);
        auto saves = server.requestsTo(kCartSavePath).size();
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(row->countBtn()->plusBtn()));
        settle();
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(pageLines(*cart), c.shown);
        EXPECT_EQ(row->countBtn()->countTextField()->text(), count) << "the line keeps its quantity";
        EXPECT_EQ(server.requestsTo(kCartSavePath).size(), saves);
        if (!c.lineKept)
            harness.snapshot("journey-cart-disk-full-quantity");
        app.reset();
        settle();
        DBOperation::Instance().close();
    }
}
}
