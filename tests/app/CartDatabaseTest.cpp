#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "app/SqliteLibrary.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RawDatabase.h"
#include "tests/app/SqliteLoaderScope.h"
#include "tests/app/StorageFaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using foundation::UserDefaults;

CartWares wares(const std::string& goodsId, const std::string& style)
{
    // A goods page's line with every field set and filled with distinct values, so a read-back can
    // tell the columns apart.
    CartWares wares;
    wares.goodsId = goodsId;
    wares.goodsName = "Goods " + goodsId;
    wares.goodsPrice = "12.50";
    wares.goodsActualPrice = "15.00";
    wares.goodsUrl = "upload/" + goodsId + ".png";
    wares.label = "fresh";
    wares.sellerId = "S1";
    wares.sellerName = "Corner Shop";
    wares.deliveryType = "1,2";
    wares.moduleType = "3";
    wares.specialOfferStatus = "1";
    wares.specialOfferBuy = "0";
    wares.specialOfferPrice = "9.90";
    wares.selectedStyle = style;
    return wares;
}

std::shared_ptr<ShopCartModel> serverLine(
    const std::string& project, const std::string& goodsId, const std::string& style, const std::string& count)
{
    // A line as the server sends it, filled like any other reply. The count is text, and an empty
    // count still stores one unit, as the rebuild test shows.
    return BaseModel::fromDictionary<ShopCartModel>({
        { "projectId", project },
        { "goodsId", goodsId },
        { "standardModel", style },
        { "goodsName", "Goods " + goodsId },
        { "goodsPrice", "8.00" },
        { "goodsActualPrice", "10.00" },
        { "goodsUrl", "upload/g.png" },
        { "sellerId", "S2" },
        { "sellerName", "Mill" },
        { "deliveryType", "2" },
        { "moduleType", "5" },
        { "sgBrand", "B" },
        { "supportCoupons", "1" },
        { "specialOfferStatus", "0" },
        { "specialOfferBuy", "0" },
        { "specialOfferPrice", "" },
        { "paymentType", "1,3" },
        { "isPutGoods", "1" },
        { "storeRemainCount", "40" },
        { "shopGoodsCount", count },
    });
}

// "goods/style x count" for each line of the current project, newest first.
std::vector<std::string> cartLines()
{
    std::vector<std::string> lines;
    for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
        lines.push_back(
            line->wsId().value_or("?") + "/" + line->waresStyle().value_or("?") + " x" + std::to_string(line->count()));
    return lines;
}

using Lines = std::vector<std::string>;

class CartDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts signed in as 13800138000 on project 7, so the account's table is
        // shop_cart_list_13800138000.
        signIn("13800138000");
        setProject("7");
    }
    // Closing after each test makes the next test open the file afresh.
    void TearDown() override { cart.close(); }

    static void signIn(const std::string& account)
    {
        LoginConfig::Instance().saveUserInfo({ { "userId", "u-" + account }, { "userAccount", account } }, 2);
    }
    static void setProject(const std::string& project) { UserDefaults::standard().setString("projectId", project); }

    // Every test uses the same DBOperation.
    DBOperation& cart { DBOperation::Instance() };
    testsupport::TestHome home;
};

TEST_F(CartDatabaseTest, AddingCountsUpOneLinePerGoodsStyleAndProject)
{
    EXPECT_TRUE(cart.insertWaresData(wares("A", "red")));
    // The same goods and style counts up one line, while a new style or new goods makes a new
    // line.
    EXPECT_TRUE(cart.insertWaresData(wares("A", "red")));
    EXPECT_TRUE(cart.insertWaresData(wares("A", "blue")));
    EXPECT_TRUE(cart.insertWaresData(wares("B", "red")));
    EXPECT_EQ(cartLines(), (Lines { "B/red x1", "A/blue x1", "A/red x2" }));
    // 4 units spread over three lines.
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 4);

    setProject("8");
    // Project 8 sees only its own line, although it sits in the same account's table.
    EXPECT_TRUE(cart.insertWaresData(wares("A", "red")));
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 1);
    // Local adds are type 0, so type 1 has nothing.
    EXPECT_TRUE(cart.getAllWaresOrServiceDataInCartByType(1).empty());

    // The lines outlive the connection.
    cart.close();
    setProject("7");
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 4);
}

TEST_F(CartDatabaseTest, LocalAddStoresTheGoodsAndReadsBackAsACartLine)
{
    // A fixed clock lets the stamp's first 14 digits be compared with now formatted as text.
    foundation::Clock::setNow(std::chrono::system_clock::now());
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));

    auto lines = cart.getAllWaresOrServiceDataInCartByType(0);
    ASSERT_EQ(lines.size(), 1u);
    auto& line = *lines[0];
    EXPECT_GT(line.cartId(), 0);
    EXPECT_EQ(line.type(), 0);
    EXPECT_EQ(line.count(), 1);
    EXPECT_EQ(line.wsName(), "Goods A");
    EXPECT_EQ(line.currentPrice(), "12.50");
    EXPECT_EQ(line.originalPrice(), "15.00");
    EXPECT_EQ(line.picUrl(), "upload/A.png");
    EXPECT_EQ(line.supportService(), "fresh");
    EXPECT_EQ(line.serviceTime(), "");
    EXPECT_EQ(line.appointmentType(), 0);
    EXPECT_EQ(line.sellerId(), "S1");
    EXPECT_EQ(line.sellerName(), "Corner Shop");
    EXPECT_EQ(line.deliveryType(), "1,2");
    EXPECT_EQ(line.projectId(), "7");
    EXPECT_EQ(line.moduleType(), "3");
    EXPECT_EQ(line.specialOfferStatus(), "1");
    EXPECT_EQ(line.specialOfferBuy(), "0");
    EXPECT_EQ(line.specialOfferPrice(), "9.90");
    EXPECT_FALSE(line.paymentType()); // the local add has no such column yet
    EXPECT_FALSE(line.isPutGoods());
    auto stamp = line.intoCartTime().value_or("");
    // The stamp is 20 characters long. Its first 14 give the time to the second; the six after
    // them are not checked.
    ASSERT_EQ(stamp.size(), 20u);
    EXPECT_EQ(stamp.substr(0, 14), foundation::DateFormat::format(foundation::Clock::now(), "yyyyMMddHHmmss"));
}

TEST_F(CartDatabaseTest, QuantityChangeTouchesOneStyleAndMakesItTheLatestInAnyProject)
{
    // A fixed clock gives every change the same instant; the stamps still keep the order of the changes.
    foundation::Clock::setNow(std::chrono::system_clock::now());
    cart.insertWaresData(wares("A", "red"));
    cart.insertWaresData(wares("A", "blue"));
    setProject("8");
    cart.insertWaresData(wares("C", "one"));
    // C was added last, in project 8, so it is the latest line across projects.
    EXPECT_EQ(cart.selectLatestDataFromCart()->wsId(), "C");

    setProject("7");
    // Changing the red line makes it the latest even though every stamp shares one instant, and
    // leaves the blue line alone.
    EXPECT_TRUE(cart.updateWaresData("A", "red", 3));
    EXPECT_EQ(cartLines(), (Lines { "A/red x3", "A/blue x1" }));
    auto latest = cart.selectLatestDataFromCart();
    EXPECT_EQ(latest->wsId(), "A");
    EXPECT_EQ(latest->waresStyle(), "red");
    EXPECT_EQ(latest->count(), 3);

    EXPECT_TRUE(cart.updateWaresData("A", "blue", 2));
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 5); // quantities, not lines
}

TEST_F(CartDatabaseTest, AddingToALineLeftAtNoUnitsDoesNotDuplicateIt)
{
    cart.insertWaresData(wares("A", "red"));
    // A line set to 0 stays in place; the next add counts it up again instead of adding a second
    // line.
    cart.updateWaresData("A", "red", 0);
    cart.insertWaresData(wares("A", "red"));
    cart.insertWaresData(wares("A", "red"));
    EXPECT_EQ(cartLines(), (Lines { "A/red x2" }));
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 2);
}

TEST_F(CartDatabaseTest, DeletesReachOnlyTheCurrentProjectOfTheSignedInAccount)
{
    cart.insertWaresData(wares("A", "red"));
    cart.insertWaresData(wares("A", "blue"));
    setProject("8");
    cart.insertWaresData(wares("A", "red"));
    signIn("other");
    // The same goods now sits in two projects of this account and in another account's table.
    cart.insertWaresData(wares("A", "red"));

    signIn("13800138000");
    setProject("7");
    // The delete removes only project 7's red line of this account.
    EXPECT_TRUE(cart.deleteWaresDataFromCart("A", "red"));
    EXPECT_EQ(cartLines(), (Lines { "A/blue x1" }));
    setProject("8");
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));

    setProject("7");
    // deleteCartAllData empties project 7 only. Project 8 and the other account keep their lines.
    EXPECT_TRUE(cart.deleteCartAllData());
    EXPECT_TRUE(cartLines().empty());
    setProject("8");
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
    signIn("other");
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
}

TEST_F(CartDatabaseTest, BeforeTheFirstAddReadsAreEmptyAndChangesFail)
{
    EXPECT_TRUE(cartLines().empty());
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 0);
    // Even with nothing stored, the latest line comes back as a model with no fields rather than
    // as null.
    EXPECT_FALSE(cart.selectLatestDataFromCart()->wsId());
    EXPECT_FALSE(cart.updateWaresData("A", "red", 2));
    EXPECT_FALSE(cart.deleteWaresDataFromCart("A", "red"));
    EXPECT_FALSE(cart.deleteCartAllData());
}

TEST_F(CartDatabaseTest, NobodySignedInLeavesTheFileAlone)
{
    cart.insertWaresData(wares("A", "red"));
    // With no account signed in, every change fails and every read is empty. The sign-in
    // afterwards shows the stored line untouched.
    LoginConfig::Instance().clearUserInfo();

    EXPECT_FALSE(cart.insertWaresData(wares("A", "red")));
    EXPECT_FALSE(cart.syncWaresDataFromServer(*serverLine("7", "B", "x", "1")));
    EXPECT_FALSE(cart.replaceCartDataFromServer({}));
    EXPECT_FALSE(cart.updateWaresData("A", "red", 5));
    EXPECT_FALSE(cart.deleteWaresDataFromCart("A", "red"));
    EXPECT_FALSE(cart.deleteCartAllData());
    EXPECT_TRUE(cart.getAllWaresOrServiceDataInCartByType(0).empty());
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 0);
    auto latest = cart.selectLatestDataFromCart();
    EXPECT_FALSE(latest->wsId());
    EXPECT_EQ(latest->count(), 0);

    signIn("13800138000");
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
}

TEST_F(CartDatabaseTest, QuotesInValuesAreStoredAndMatchedExactly)
{
    const std::string injection = "' OR 1=1 --";
    // Styles that would change a query built by pasting text must be stored as ordinary styles.
    for (auto& style : { injection, std::string("\""), std::string("red") })
        cart.insertWaresData(wares("A", style));
    cart.insertWaresData(wares("A", injection));
    cart.insertWaresData(wares("A'B", "red"));

    // Adding to an existing line moves it up: the second add of the quote style puts it above
    // "red" and the double quote.
    EXPECT_EQ(cartLines(), (Lines { "A'B/red x1", "A/' OR 1=1 -- x2", "A/red x1", "A/\" x1" }));
    EXPECT_TRUE(cart.updateWaresData("A", "\"", 4));
    EXPECT_TRUE(cart.deleteWaresDataFromCart("A", injection));
    // The update moves the double-quote line to the top at x4, and the delete removes only the
    // quote style.
    EXPECT_EQ(cartLines(), (Lines { "A/\" x4", "A'B/red x1", "A/red x1" }));

    // A project id with a quote is only ever a value too.
    setProject("7' OR '1'='1");
    EXPECT_TRUE(cartLines().empty());
    // The delete succeeds on the odd project but leaves project 7 alone, whose " x4, A'B x1 and
    // red x1 make 6 units.
    EXPECT_TRUE(cart.deleteCartAllData());
    setProject("7");
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 6);
}

TEST_F(CartDatabaseTest, EveryAccountGetsItsOwnTableUnderItsExactName)
{
    // Names with quotes, a space, a column's name and a statement must each give a table called
    // exactly shop_cart_list_ plus the account.
    const std::vector<std::string> accounts { "a'b", "a b", "x\"y", "paymentType", "t\"; drop table x; --" };
    for (size_t i = 0; i < accounts.size(); ++i) {
        signIn(accounts[i]);
        // Account i adds i + 1 times, so each total proves the tables are kept apart.
        for (size_t n = 0; n <= i; ++n)
            ASSERT_TRUE(cart.insertWaresData(wares("A", "red"))) << accounts[i];
    }
    for (size_t i = 0; i < accounts.size(); ++i) {
        signIn(accounts[i]);
        EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), static_cast<int64_t>(i + 1)) << accounts[i];
    }

    RawDatabase raw;
    auto tables = raw.tables();
    for (auto& account : accounts)
        EXPECT_NE(std::find(tables.begin(), tables.end(), "shop_cart_list_" + account), tables.end()) << account;
    // An account named after a later column still gains that column.
    signIn("paymentType");
    ASSERT_TRUE(cart.syncWaresDataFromServer(*serverLine("7", "B", "x", "1")));
    auto columns = raw.columns("shop_cart_list_paymentType");
    EXPECT_NE(std::find(columns.begin(), columns.end(), "paymentType"), columns.end());
}

TEST_F(CartDatabaseTest, AnOldTableGainsTheLaterColumnsAndItsRowsReadThemAsAbsent)
{
    {
        RawDatabase raw;
        // The first layout has 20 columns, without moduleType, paymentType, isPutGoods or
        // storeRemainCount.
        raw.run("CREATE TABLE 'shop_cart_list_13800138000' ('id' INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                "'type' INTEGER, 'wsid' Text, 'wsname' Text,'count' INTEGER, 'originalprice' Text, "
                "'currentprice' Text, 'picurl' Text, 'supportservice' Text, 'appointmentType' INTEGER, "
                "'servicetime' Text, 'intocarttime' Text, 'sellerId' Text, 'sellername' Text, 'deliverytype' Text, "
                "'waresstyle' Text, 'projectid' Text, 'specialofferstatus' Text, 'specialofferbuy' Text, "
                "'specialofferprice' Text)");
        raw.run("insert into shop_cart_list_13800138000 (type, wsid, wsname, count, currentprice, waresstyle, "
                "projectid, intocarttime) values (0, 'OLD', 'Old goods', 2, '5', 's', '7', '20150101000000000000')");
    }
    const std::string table = "shop_cart_list_13800138000";

    // A goods page's line keeps what settling it checks, as the server's lines do: both add the same columns.
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    RawDatabase raw;
    auto columns = raw.columns(table);
    // The 20 old columns plus the four later ones, which are appended in this order.
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 20, columns.end()),
        (std::vector<std::string> { "moduleType", "paymentType", "isPutGoods", "storeRemainCount" }));

    // The server sync adds nothing more, because the same four columns are already there.
    ASSERT_TRUE(cart.syncWaresDataFromServer(*serverLine("7", "B", "x", "2")));
    columns = raw.columns(table);
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 20, columns.end()),
        (std::vector<std::string> { "moduleType", "paymentType", "isPutGoods", "storeRemainCount" }));

    auto lines = cart.getAllWaresOrServiceDataInCartByType(0);
    ASSERT_EQ(lines.size(), 3u);
    // The old row's stamp sorts before the new ones, so it comes last.
    auto& old = *lines.back();
    EXPECT_EQ(old.wsId(), "OLD");
    EXPECT_EQ(old.count(), 2);
    EXPECT_FALSE(old.paymentType());
    EXPECT_FALSE(old.isPutGoods());
    EXPECT_FALSE(old.storeRemainCount());
    EXPECT_EQ(old.moduleType(), ""); // read as empty text, as the row reader does for the goods texts
    auto& server = *lines.front();
    EXPECT_EQ(server.wsId(), "B");
    EXPECT_EQ(server.count(), 2);
    EXPECT_EQ(server.paymentType(), "1,3");
    EXPECT_EQ(server.isPutGoods(), "1");
    EXPECT_EQ(server.storeRemainCount(), "40");
    EXPECT_EQ(server.supportService(), "");
    EXPECT_FALSE(server.sgBrand()); // not a column of the table
}

class CartRebuildTest : public CartDatabaseTest {
protected:
    // The server's cart holds the user's lines of every project.
    ShopCartModel::List serverCart()
    {
        // Two lines of project 7, and one of project 8 with an empty count.
        return { serverLine("7", "A", "red", "2"), serverLine("8", "B", "big", ""), serverLine("7", "C", "x", "5") };
    }
};

TEST_F(CartRebuildTest, RebuildReplacesExactlyTheProjectsItInserts)
{
    cart.insertWaresData(wares("A", "red"));
    cart.insertWaresData(wares("Z", "gone")); // dropped on the server meanwhile
    setProject("8");
    cart.insertWaresData(wares("B", "big"));
    setProject("9");
    cart.insertWaresData(wares("K", "keep")); // a project the reply does not speak for
    setProject("7");

    // Two rebuilds in a row show that a rebuild replaces lines instead of adding to them.
    for (int rebuild = 0; rebuild < 2; ++rebuild)
        ASSERT_TRUE(cart.replaceCartDataFromServer(serverCart()));

    // Project 7 holds only the server's lines: Z is gone, and A has the server's count of 2.
    EXPECT_EQ(cartLines(), (Lines { "C/x x5", "A/red x2" }));
    setProject("8");
    EXPECT_EQ(cartLines(), (Lines { "B/big x1" })); // once, not once per rebuild
    setProject("9");
    EXPECT_EQ(cartLines(), (Lines { "K/keep x1" }));

    // An empty server cart empties the current project.
    setProject("7");
    ASSERT_TRUE(cart.replaceCartDataFromServer({}));
    EXPECT_TRUE(cartLines().empty());
}

TEST_F(CartRebuildTest, AFailedRebuildChangesNothing)
{
    cart.insertWaresData(wares("A", "red"));
    cart.insertWaresData(wares("A", "red"));
    cart.syncWaresDataFromServer(*serverLine("7", "seed", "s", "1")); // brings the later columns
    RawDatabase raw;
    // The trigger aborts any insert of goods C, so the rebuild fails part way through.
    raw.run("CREATE TRIGGER refuse BEFORE INSERT ON shop_cart_list_13800138000 WHEN NEW.wsid = 'C' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // The rebuild is all or nothing: project 7 keeps its lines and project 8 gains none.
    EXPECT_FALSE(cart.replaceCartDataFromServer(serverCart()));
    EXPECT_EQ(cartLines(), (Lines { "seed/s x1", "A/red x2" }));
    setProject("8");
    EXPECT_TRUE(cartLines().empty());
}

TEST_F(CartDatabaseTest, TheFileRunsInWriteAheadMode)
{
    cart.insertWaresData(wares("A", "red"));
    RawDatabase raw;
    // WAL mode is a property of the file, so a separate connection sees it.
    EXPECT_EQ(raw.column("PRAGMA journal_mode"), (std::vector<std::string> { "wal" }));
}

}

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::filesystem::path> damagedCopies()
{
    std::vector<std::filesystem::path> found;
    for (auto& entry : std::filesystem::directory_iterator(DBOperation::databasePath().parent_path())) {
        // Only names that start with the database file's name followed by ".damaged-" count as
        // copies.
        if (entry.path().filename().string().starts_with("Brellisk.db.damaged-"))
            found.push_back(entry.path());
    }
    return found;
}

// A cart of many lines, so that the file spans many pages, closed so that everything is in the main file.
std::string wholeCartFile(DBOperation& cart)
{
    // 300 lines with 200-character styles make the file span many pages, so damage in the middle
    // hits real content.
    for (int i = 0; i < 300; ++i) {
        auto line = wares("G" + std::to_string(i), std::string(200, 'x'));
        EXPECT_TRUE(cart.insertWaresData(line));
    }
    cart.close();
    return fileBytes(DBOperation::databasePath());
}

}

TEST_F(CartDatabaseTest, ADamagedFileIsKeptAsideAndANewCartTakesItsPlace)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    };
    const Case cases[] = {
        { "torn in the middle", [](const std::string& whole) { return whole.substr(0, whole.size() / 2 + 100); } },
        { "pages overwritten",
            [](const std::string& whole) {
                auto damaged = whole;
                // Every seventh byte from 4096 on is overwritten, which leaves the first page and
                // its header whole.
                for (size_t i = 4096; i < damaged.size(); i += 7)
                    damaged[i] = static_cast<char>(i * 31 % 251);
                return damaged;
            } },
        { "random bytes",
            [](const std::string& whole) {
                // Noise of the file's own length, header included.
                std::string noise(whole.size(), '\0');
                for (size_t i = 0; i < noise.size(); ++i)
                    noise[i] = static_cast<char>(i * 7919 % 256);
                return noise;
            } },
        { "not a database", [](const std::string&) { return std::string("{\"cart\": []}\n"); } },
        // SQLite would take a file shorter than a page for a new database.
        { "cut to one byte", [](const std::string& whole) { return whole.substr(0, 1); } },
        { "cut to two bytes", [](const std::string& whole) { return whole.substr(0, 2); } },
        { "cut inside its header", [](const std::string& whole) { return whole.substr(0, 99); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies from earlier cases and the file itself are removed, so each case finds exactly
        // one copy of its own.
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        std::filesystem::remove(DBOperation::databasePath());
        auto damaged = c.damage(wholeCartFile(cart));
        writeBytes(DBOperation::databasePath(), damaged);

        // open succeeds on a damaged file by moving it aside and starting a new one, and
        // takeRecovered reports that only once.
        ASSERT_TRUE(cart.open());
        EXPECT_TRUE(cart.takeRecovered());
        EXPECT_FALSE(cart.takeRecovered()) << "told once";
        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(fileBytes(copies[0]), damaged) << "the damaged file is kept as it was";

        // The new cart takes adds and the server's copy.
        EXPECT_TRUE(cartLines().empty());
        EXPECT_TRUE(cart.replaceCartDataFromServer({ serverLine("7", "S", "red", "2") }));
        EXPECT_TRUE(cart.insertWaresData(wares("A", "blue")));
        EXPECT_EQ(cartLines(), (Lines { "A/blue x1", "S/red x2" }));
        cart.close();
        ASSERT_TRUE(cart.open());
        EXPECT_FALSE(cart.takeRecovered()) << "a whole file passes the check";
        EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 3);
        cart.close();
    }
}

// The journals beside a damaged file are its own and go aside with it, under the same name: one whose name there is
// taken (kept aside before, or anything else) makes the whole name taken, and nothing kept earlier is replaced.
TEST_F(CartDatabaseTest, TheDamagedFilesJournalsGoAsideWithItAndReplaceNothing)
{
    // The fixed clock fixes the copy's name: the database path, then ".damaged-", then the time as
    // yyyyMMdd-HHmmss.
    foundation::Clock::setNow(std::chrono::system_clock::from_time_t(1714550000));
    auto path = DBOperation::databasePath();
    auto first
        = path.string() + ".damaged-" + foundation::DateFormat::format(foundation::Clock::now(), "yyyyMMdd-HHmmss");
    std::filesystem::create_directories(path.parent_path());
    // A folder in the file's place is damage found before SQLite opens anything.
    std::filesystem::create_directory(path);
    writeBytes(path.string() + "-wal", "its log");
    // A log kept aside earlier already takes the first name's -wal, which makes that whole name
    // taken.
    writeBytes(first + "-wal", "kept earlier");

    ASSERT_TRUE(cart.open());
    EXPECT_TRUE(cart.takeRecovered());
    EXPECT_EQ(fileBytes(first + "-wal"), "kept earlier");
    EXPECT_FALSE(std::filesystem::exists(first));
    // The folder and its log move under the first name with "-2" added, and the earlier log stays
    // as it was.
    EXPECT_TRUE(std::filesystem::is_directory(first + "-2"));
    EXPECT_EQ(fileBytes(first + "-2-wal"), "its log");
    EXPECT_TRUE(cart.insertWaresData(wares("A", "blue")));
    EXPECT_EQ(cartLines(), (Lines { "A/blue x1" })) << "a new cart, without the damaged file's log";
}

// An empty file is the one a start on a full storage leaves, its first page never written: a new cart, not damage.
TEST_F(CartDatabaseTest, AnEmptyFileIsANewCartNotDamage)
{
    writeBytes(DBOperation::databasePath(), "");
    ASSERT_TRUE(cart.open());
    // Zero bytes is not damage: no copy is made and the file becomes the new cart.
    EXPECT_FALSE(cart.takeRecovered());
    EXPECT_TRUE(damagedCopies().empty());
    EXPECT_TRUE(cart.insertWaresData(wares("A", "blue")));
    cart.close();
    ASSERT_TRUE(cart.open());
    EXPECT_EQ(cartLines(), (Lines { "A/blue x1" }));
}

// The app never drops a table: a file that holds fewer than it was given lost them, and would otherwise start an empty
// cart without a word.
TEST_F(CartDatabaseTest, AFileThatLostTablesIsDamagedAndOneThatNeverHadThemIsNot)
{
    struct Case {
        const char* name;
        const char* drop;
    };
    for (auto& c : { Case { "the cart table", "DROP TABLE shop_cart_list_13800138000" },
             Case { "the message table", "DROP TABLE CommunityMessageTable" },
             Case { "every table",
                 "DROP TABLE shop_cart_list_13800138000; DROP TABLE shop_cart_list_13900000000; "
                 "DROP TABLE CommunityMessageTable; VACUUM" } }) {
        SCOPED_TRACE(c.name);
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        std::filesystem::remove(DBOperation::databasePath());
        // Two accounts' tables and the message table are made, so each drop leaves fewer tables
        // than the file was given.
        ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
        signIn("13900000000");
        ASSERT_TRUE(cart.insertWaresData(wares("B", "red")));
        signIn("13800138000");
        CommunityMessage message;
        message.messageId = "m1";
        ASSERT_TRUE(cart.updateCommunityMessage(message));
        cart.close();
        // RawDatabase changes the closed file directly.
        RawDatabase().run(c.drop);

        ASSERT_TRUE(cart.open());
        EXPECT_TRUE(cart.takeRecovered());
        EXPECT_EQ(damagedCopies().size(), 1u);
        EXPECT_TRUE(cartLines().empty());
        EXPECT_TRUE(cart.insertWaresData(wares("C", "red")));
        cart.close();
        ASSERT_TRUE(cart.open());
        EXPECT_FALSE(cart.takeRecovered()) << "the new file counts its own tables";
        EXPECT_EQ(cartLines(), (Lines { "C/red x1" }));
        cart.close();
    }

    // A new file, and one of an earlier version that never counted its tables, are whole.
    for (auto& copy : damagedCopies())
        std::filesystem::remove(copy);
    std::filesystem::remove(DBOperation::databasePath());
    // A file opened and closed with no tables yet must pass the check.
    ASSERT_TRUE(cart.open());
    cart.close();
    ASSERT_TRUE(cart.open());
    EXPECT_FALSE(cart.takeRecovered()) << "a file without tables yet";
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    cart.close();
    // A user_version of 0 marks a file that never counted its tables. open accepts such a file and
    // then stores 1.
    RawDatabase().run("PRAGMA user_version = 0");
    ASSERT_TRUE(cart.open());
    EXPECT_FALSE(cart.takeRecovered()) << "an earlier version's file";
    cart.close();
    EXPECT_EQ(RawDatabase().column("PRAGMA user_version"), (std::vector<std::string> { "1" }));
    EXPECT_TRUE(damagedCopies().empty());
}

// A table of one of the app's names whose columns are not those the app reads would fail every use ("no such
// column"): the file is damaged. One of the first layout, or with columns the app does not know, is the app's.
TEST_F(CartDatabaseTest, ATableWithoutTheAppsColumnsIsDamagedAndOneWithMoreIsNot)
{
    struct Case {
        const char* name;
        const char* change;
        bool damaged;
    };
    const Case cases[] = {
        { "a cart table of other columns",
            "DROP TABLE shop_cart_list_13800138000; "
            "CREATE TABLE shop_cart_list_13800138000 (id INTEGER PRIMARY KEY, wsid TEXT, quantity INTEGER)",
            true },
        { "a cart table without one column", "ALTER TABLE shop_cart_list_13800138000 DROP COLUMN specialofferprice",
            true },
        { "a message table of other columns",
            "DROP TABLE CommunityMessageTable; CREATE TABLE CommunityMessageTable (id INTEGER PRIMARY KEY, text TEXT)",
            true },
        { "a kept orders table of other columns",
            "CREATE TABLE PendingSubOrderTable (subOrderNo TEXT PRIMARY KEY, account TEXT)", true },
        { "a kept payments table of other columns", "CREATE TABLE KeptPaymentTable (tradeNo TEXT, amount TEXT)", true },
        { "tables with columns the app does not know",
            "ALTER TABLE shop_cart_list_13800138000 ADD COLUMN note TEXT; "
            "CREATE TABLE KeptPaymentTable (tradeNo TEXT PRIMARY KEY NOT NULL, account TEXT NOT NULL, "
            "orderNos TEXT NOT NULL, amountCents TEXT NOT NULL, kind TEXT)",
            false },
        { "a table of a name the app does not use", "CREATE TABLE notes (a TEXT)", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        std::filesystem::remove(DBOperation::databasePath());
        // Each case starts from a file that holds a cart table and the message table.
        ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
        CommunityMessage message;
        message.messageId = "m1";
        ASSERT_TRUE(cart.updateCommunityMessage(message));
        cart.close();
        RawDatabase().run(c.change);

        ASSERT_TRUE(cart.open());
        // Only a table of one of the app's names that lacks a column the app reads makes the file
        // damaged.
        EXPECT_EQ(cart.takeRecovered(), c.damaged);
        EXPECT_EQ(damagedCopies().size(), c.damaged ? 1u : 0u);
        // Either way the cart works: the new file's, or the file's own.
        EXPECT_TRUE(cart.insertWaresData(wares("B", "red")));
        // A damaged file gives a new cart holding only B; a whole file keeps A under B.
        EXPECT_EQ(cartLines(), c.damaged ? Lines { "B/red x1" } : (Lines { "B/red x1", "A/red x1" }));
        cart.close();
    }
}

// A full disk: nothing can be written beside the file, not even the journal's shared memory, so the check cannot
// run where it always does. The cart is read as it is, every change fails, and the resident hears why.
TEST_F(CartDatabaseTest, OnAFullDiskTheCartReadsAndSaysTheStorageIsFull)
{
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    cart.close();
    auto folder = DBOperation::databasePath().parent_path();
    // Sorted names of the files in the folder, to compare before and after.
    auto filesIn = [&] {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto before = filesIn();
    {
        // While this object is in scope, writes around the database fail as they would on a full
        // disk.
        StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
        apptest::LogCapture log;
        // open still succeeds, read-only, and logs the cause.
        ASSERT_TRUE(cart.open());
        EXPECT_TRUE(log.contains("the storage is full"));
        EXPECT_TRUE(cart.isReadOnly());
        EXPECT_FALSE(cart.takeRecovered()) << "a file that cannot be checked is not damaged";
        EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
        EXPECT_FALSE(cart.insertWaresData(wares("B", "red")));
        // storageProblem gives the reason shown to the resident, and addFailureMessage builds the
        // add-failure text from it.
        EXPECT_EQ(cart.storageProblem(), "手机存储空间已满");
        EXPECT_EQ(cart.addFailureMessage(), "手机存储空间已满，暂时无法加入购物车");
        EXPECT_FALSE(cart.replaceCartDataFromServer({ serverLine("7", "S", "red", "2") }));
        EXPECT_EQ(cart.storageProblem(), "手机存储空间已满");
        EXPECT_EQ(filesIn(), before) << "the attempt leaves no journal behind";
        cart.close();
    }
    EXPECT_EQ(filesIn(), before);
    // The file still starts with SQLite's 16-byte header string.
    EXPECT_EQ(fileBytes(DBOperation::databasePath()).substr(0, 16), std::string("SQLite format 3\0", 16));

    // The disk fills while the cart is open: the change that fails says why, and the next one after space was made
    // goes through.
    {
        // With no fault at first, the cart opens writable; the fault is switched on afterwards.
        StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::None);
        ASSERT_TRUE(cart.open());
        EXPECT_FALSE(cart.storageProblem());
        faults.setFault(StorageFaults::Fault::DiskFull);
        bool added = true;
        // Up to 200 adds of 500-byte styles, stopping at the first one that fails.
        for (int i = 0; i < 200 && added; ++i)
            added = cart.insertWaresData(wares("G" + std::to_string(i), std::string(500, 'x')));
        ASSERT_FALSE(added) << "the journal cannot grow for ever";
        // A failure during use keeps the connection writable, unlike a fault found at open.
        EXPECT_FALSE(cart.isReadOnly());
        EXPECT_EQ(cart.addFailureMessage(), "手机存储空间已满，暂时无法加入购物车");
    }
    // Once the faults are out of scope there is room again, and the next add clears the problem.
    EXPECT_TRUE(cart.insertWaresData(wares("B", "red")));
    EXPECT_FALSE(cart.storageProblem());
    EXPECT_EQ(cart.addFailureMessage(), "加入购物车失败，请稍后重试") << "without a known cause, the general words";
}

// A file that refuses writing even to this user (as the storage faults make it, as root would not see it otherwise).
TEST_F(CartDatabaseTest, AFileThatRefusesWritingReadsAndSaysSo)
{
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    cart.close();
    StorageFaults faults(DBOperation::databasePath(), StorageFaults::Fault::ReadOnlyFile);
    ASSERT_TRUE(cart.open());
    // This fault is found at open, so the cart is read-only from the start.
    EXPECT_TRUE(cart.isReadOnly());
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
    EXPECT_FALSE(cart.replaceCartDataFromServer({ serverLine("7", "S", "red", "2") }));
    EXPECT_FALSE(cart.updateWaresData("A", "red", 3));
    EXPECT_EQ(cart.storageProblem(), "购物车文件只读");
    EXPECT_EQ(cart.addFailureMessage(), "购物车文件只读，暂时无法加入购物车");
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
    cart.close();
}

TEST_F(CartDatabaseTest, AFileThatCannotBeWrittenStillReadsAndSaysWhyAddsFail)
{
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    cart.close();
    std::filesystem::permissions(DBOperation::databasePath(), std::filesystem::perms::owner_read);
    std::filesystem::permissions(DBOperation::databasePath().parent_path(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Some users, such as root, can write the file anyway; they skip the test after the folder's
    // rights are given back.
    bool writable = ::access(DBOperation::databasePath().c_str(), W_OK) == 0;
    if (writable) {
        std::filesystem::permissions(DBOperation::databasePath().parent_path(), std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user writes read-only files";
    }
    ASSERT_TRUE(cart.open());
    EXPECT_TRUE(cart.isReadOnly());
    EXPECT_FALSE(cart.takeRecovered());
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
    EXPECT_FALSE(cart.insertWaresData(wares("B", "red")));
    EXPECT_EQ(cart.addFailureMessage(), "购物车文件只读，暂时无法加入购物车");
    cart.close();
    // The rights are given back so that later tests can write the file and the folder again.
    std::filesystem::permissions(DBOperation::databasePath().parent_path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(
        DBOperation::databasePath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Without SQLite the cart is a file that cannot be opened: reads are empty, changes fail with the general reason, the
// log says why, and the file is left as it was.
TEST_F(CartDatabaseTest, WithoutSQLiteNothingOpensAndTheLogSaysWhy)
{
    ASSERT_TRUE(cart.insertWaresData(wares("A", "red")));
    {
        // While this lives, loading SQLite fails with kMissingReason.
        auto missing = SqliteLoaderScope::missing();
        apptest::LogCapture log;
        EXPECT_FALSE(cart.open());
        EXPECT_TRUE(log.contains(std::string("Could not open db: ") + SqliteLoaderScope::kMissingReason));
        EXPECT_TRUE(cartLines().empty());
        EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 0);
        EXPECT_FALSE(cart.selectLatestDataFromCart()->wsId());
        EXPECT_FALSE(cart.insertWaresData(wares("B", "red")));
        EXPECT_FALSE(cart.updateWaresData("A", "red", 3));
        EXPECT_FALSE(cart.replaceCartDataFromServer({ serverLine("7", "S", "red", "2") }));
        EXPECT_FALSE(cart.deleteCartAllData());
        // Nothing is open at all, so the cart does not count as read-only either.
        EXPECT_FALSE(cart.isReadOnly());
        EXPECT_EQ(cart.addFailureMessage(), "加入购物车失败，请稍后重试");
        CommunityMessage message;
        message.messageId = "m1";
        EXPECT_FALSE(cart.updateCommunityMessage(message));
        EXPECT_TRUE(cart.selectAllCommunityMessage().empty());
    }
    // With the loader back, the next read opens the file and finds the line still there.
    EXPECT_EQ(cartLines(), (Lines { "A/red x1" }));
}

// Start-up's open loads SQLite and checks the file on a thread of its own, also where the main thread asks the cart
// before that thread has begun: the main thread then waits for it instead of loading the library itself.
TEST_F(CartDatabaseTest, TheBackgroundOpenLoadsSQLiteOnItsOwnThread)
{
    std::mutex mutex;
    std::vector<std::thread::id> loaders;
    // Records the thread of each load, then loads the library for real.
    SqliteLoaderScope scope([&](std::string& error) {
        {
            std::lock_guard lock(mutex);
            loaders.push_back(std::this_thread::get_id());
        }
        return SqliteLibrary::load(error);
    });
    std::optional<bool> opened;
    cart.openInBackground([&](bool ok) { opened = ok; });
    // The main thread uses the cart at once, possibly before the opener thread has begun, and so
    // waits for it.
    EXPECT_TRUE(cart.insertWaresData(wares("A", "red")));
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 1);
    cart.waitForBackgroundOpen();
    // The opener reports back on the main run loop, and draining the loop delivers opened.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(opened, true);
    std::lock_guard lock(mutex);
    ASSERT_EQ(loaders.size(), 1u) << "the main thread used the connection the opener made";
    // The one load ran on a thread other than the main one.
    EXPECT_NE(loaders[0], std::this_thread::get_id());
}
