#include "server/OperatorServices.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/SuggestionService.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using operatorstub::OrderDetailService;
using operatorstub::OrderService;
using operatorstub::SuggestionService;

// The last three paths are built from the service's own path constants with a leading slash, so
// the tests follow any change there.
const std::string kServlet = "/filemanager/FileUploadAndDownloadServlet";
const std::string kRegister = "/kvtapp/rest/crmServiceInfo/uploadCrmFiles";
const std::string kFeed = "/kvtapp/rest/goodsfeedInfo/feedInfo";
const std::string kDetail = std::string("/") + OrderDetailService::kDetailPath;
const std::string kGroupBuyDetail = std::string("/") + OrderDetailService::kGroupBuyDetailPath;
const std::string kEvaluations = std::string("/") + OrderDetailService::kEvaluationsPath;

// goodsIds and goodsPictures list the same two goods in the same order as materials; the detail
// test relies on that to pair each line with its id and picture. reviews "0" means the order is
// not yet fully commented.
OrderService::Order goodsOrder(const std::string& id, const std::string& owner, const std::string& state)
{
    OrderService::Order order;
    order.owner = owner;
    order.fields = { { "orderId", id }, { "orderNum", "N" + id }, { "state", state }, { "money", "36.80" },
        { "materials", "富士苹果:12.80:2,香蕉:5.60:2" }, { "goodsIds", "G1005:2:0:12.80,G1006:2:0:5.60" },
        { "goodsPictures", "goods/apple.jpg,goods/banana.jpg" }, { "reviews", "0" }, { "payment", "0" },
        { "ifPay", "1" } };
    return order;
}

// Every module as the demo program installs them, over orders added by the tests; resident 1001 is known.
class OrderDetailServiceTest : public OperatorTest {
protected:
    // The registration reply is written first and the modules are installed before
    // OperatorTest::SetUp starts the server; only then are orders replaced.
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root><list><result>0</result><userId>1001</userId></list></root>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
        // Clearing first leaves exactly the five orders added below, whatever the demo data holds.
        orders().setOrders({});
        orders().addOrder(goodsOrder("D1", "1001", "已完成"));
        orders().addOrder(goodsOrder("D2", "1001", "待收货"));
        orders().addOrder(goodsOrder("D3", "2002", "已完成"));
        // A service order has no goodsIds; its single detail line takes its name from materials
        // and its price from money, 45.00.
        OrderService::Order service;
        service.service = true;
        service.owner = "1001";
        service.fields = { { "orderId", "V1" }, { "state", "已完成" }, { "money", "45.00" },
            { "materials", "管道疏通" }, { "serviceName", "管道疏通" } };
        orders().addOrder(service);
        // The tickets travel as a JSON string inside one field, like every other field value.
        OrderService::Order groupBuy;
        groupBuy.groupBuy = true;
        groupBuy.owner = "1001";
        groupBuy.fields = { { "orderId", "T1" }, { "gbTitle", "双人火锅套餐" }, { "orderStatus", "3" },
            { "gbTickets", "[{\"ticketId\":\"11\",\"ticketNo\":\"8001\",\"ticketStatus\":\"0\"}]" } };
        orders().addOrder(groupBuy);
    }

    // Both accessors dereference services, so they are valid only after SetUp.
    OrderService& orders() { return services->module<OrderService>(); }
    OrderDetailService& details() { return services->module<OrderDetailService>(); }

    // A failed request gives an empty body, so substring checks fail instead of dereferencing a
    // null result.
    std::string get(const std::string& path, const std::string& orderId)
    {
        auto result = client->Get(path + "?orderId=" + orderId);
        return result ? result->body : "";
    }

    // type, fileid and filename go as headers, not form fields; the body is a few bytes framed
    // like a JPEG.
    void upload(const std::string& fileId)
    {
        httplib::Headers headers { { "type", "1" }, { "fileid", fileId }, { "filename", fileId + ".jpg" } };
        auto result = client->Post(kServlet, headers, "\xFF\xD8 photo \xFF\xD9", "text/html");
        ASSERT_TRUE(result && result->status == 200);
    }

    // Success shows as "<string>1</string>" in the reply body, which the callers check.
    std::string registerFile(const std::string& fileId, const std::string& recordId)
    {
        auto result = client->Post(kRegister, httplib::Params { { "fileId", fileId }, { "fileType", "1" }, { "orderId", recordId } });
        return result ? result->body : "";
    }

    // The defaults describe a valid comment on D1's first line by its owner; each test overrides
    // single fields with designated initializers.
    struct Comment {
        std::string order { "D1" };
        std::string goods { "G1005" };
        std::string user { "1001" };
        std::string content { "很新鲜" };
        std::string picId { "p-1" };
    };

    std::string evaluate(const Comment& c)
    {
        httplib::Params params { { "goodsId", c.goods }, { "userId", c.user }, { "userName", "李雷" },
            { "content", c.content }, { "orderId", c.order }, { "picId", c.picId } };
        auto result = client->Post(kEvaluations, params);
        return result ? result->body : "";
    }

    // The "materials" of the detail reply, as its JSON objects.
    nlohmann::json detailLines(const std::string& orderId)
    {
        auto body = get(kDetail, orderId);
        auto start = body.find("<materials>");
        auto end = body.find("</materials>");
        if (start == std::string::npos || end == std::string::npos)
            return nlohmann::json();
        // 11 is the length of "<materials>"; for "<materials>[1]</materials>" at 0 the slice
        // starts at 11 and is end-11 characters long, giving "[1]".
        auto text = body.substr(start + 11, end - start - 11);
        // &quot; is undone before &amp;, so an escaped literal "&amp;quot;" becomes "&quot;"
        // rather than a quote.
        for (auto [escaped, plain] : { std::pair { "&quot;", "\"" }, std::pair { "&amp;", "&" } }) {
            // Each replacement shortens the text, so the search always ends.
            for (auto at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at))
                text.replace(at, std::string(escaped).size(), plain);
        }
        // With exceptions off, bad JSON yields a discarded value, so is_array fails the test
        // instead of throwing.
        return nlohmann::json::parse(text, nullptr, false);
    }

    static bool says(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(OrderDetailServiceTest, DetailGivesEachKindItsElementAndTheLinesInTheDetailLayout)
{
    // D1's two lines come from materials, goodsIds and goodsPictures matched by position.
    auto lines = detailLines("D1");
    ASSERT_TRUE(lines.is_array());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["goodsId"], "G1005");
    EXPECT_EQ(lines[0]["goodsName"], "富士苹果");
    EXPECT_EQ(lines[0]["numbers"], "2");
    EXPECT_EQ(lines[0]["unitPrice"], "12.80");
    EXPECT_EQ(lines[1]["goodsId"], "G1006");
    EXPECT_EQ(lines[1]["reviews"], "0");
    EXPECT_EQ(lines[0]["goodsUrl"], "goods/apple.jpg") << "each line shows its goods' picture";
    EXPECT_EQ(lines[1]["goodsUrl"], "goods/banana.jpg");

    auto service = detailLines("V1");
    ASSERT_EQ(service.size(), 1u) << "a service order is one line";
    EXPECT_EQ(service[0]["goodsName"], "管道疏通");
    EXPECT_EQ(service[0]["unitPrice"], "45.00");

    EXPECT_TRUE(says(get(kGroupBuyDetail, "T1"), "<groupBuyOrder>"));
    EXPECT_TRUE(says(get(kGroupBuyDetail, "T1"), "双人火锅套餐"));
    // Each pair asks the wrong endpoint for the order's kind or names no known order, and must
    // yield neither order element.
    const std::pair<std::string, std::string> empty[] = {
        { kDetail, "T1" }, { kGroupBuyDetail, "D1" }, { kDetail, "NOPE" }, { kDetail, "" } };
    for (auto& [path, id] : empty) {
        auto body = get(path, id);
        EXPECT_FALSE(says(body, "<crmOrder>") || says(body, "<groupBuyOrder>")) << path << " " << id;
    }
}

// The order operations take no resident; a request that names one anyway is answered for that resident's
// own orders only.
TEST_F(OrderDetailServiceTest, ARequestNamingAResidentReachesOnlyTheirOrders)
{
    struct Case {
        std::string path, query;
        bool answered;
    };
    const std::string confirm = "/" + std::string(OrderService::kConfirmPath);
    const std::string track = "/" + std::string(OrderService::kTrackPath);
    // A request is answered when it names no resident or the owner; an empty userId counts as a
    // mismatch, not as absent.
    const Case cases[] = {
        { kDetail, "orderId=D1", true },
        { kDetail, "orderId=D1&userId=1001", true },
        { kDetail, "orderId=D1&userId=2002", false },
        { kDetail, "orderId=D3&userId=2002", true },
        { kDetail, "orderId=D1&userId=", false },
        { kGroupBuyDetail, "orderId=T1&userId=2002", false },
        { kGroupBuyDetail, "orderId=T1&userId=1001", true },
        { track, "orderId=D1&userId=2002", false },
        { track, "orderId=D1&userId=1001", true },
        { confirm, "orderId=D2&userId=2002", false },
        { confirm, "orderId=D2&userId=1001", true },
    };
    // D1 gets a track entry so the track reply has text to detect.
    orders().changeOrder("D1", [](OrderService::Order& order) { order.track = { { { "content", "已签收" } } }; });
    for (auto& c : cases) {
        auto result = client->Get(c.path + "?" + c.query);
        ASSERT_TRUE(result);
        // Any one marker counts as answered: either detail element, the track text, or the confirm
        // success string.
        bool answered = says(result->body, "<crmOrder>") || says(result->body, "<groupBuyOrder>")
            || says(result->body, "已签收") || says(result->body, "<string>1</string>");
        EXPECT_EQ(answered, c.answered) << c.path << "?" << c.query;
    }
}

TEST_F(OrderDetailServiceTest, CommentMarksItsLineAndTheOrderOnceEveryLineIsCommented)
{
    // The file is registered under p-1, the default picId, so the comment below picks up f1.
    upload("f1");
    ASSERT_EQ(registerFile("f1", "p-1").find("<string>1</string>") != std::string::npos, true);
    EXPECT_TRUE(says(evaluate({}), "<result>1</result>"));
    auto lines = detailLines("D1");
    EXPECT_EQ(lines[0]["reviews"], "1");
    EXPECT_EQ(lines[1]["reviews"], "0");
    // The order's own reviews stays "0" until every line is commented.
    EXPECT_EQ(orders().order("D1")->fields.at("reviews"), "0") << "one line is still open";
    ASSERT_EQ(details().evaluations().size(), 1u);
    EXPECT_EQ(details().evaluations()[0].fileIds, std::vector<std::string> { "f1" });

    // A second comment on the same line is refused even with a new picture id.
    EXPECT_TRUE(says(evaluate({ .goods = "G1005", .picId = "p-2" }), "<result>0</result>")) << "already commented";
    // p-3 has no registered file, yet the comment is accepted; completing the last line sets the
    // order's reviews to "1".
    EXPECT_TRUE(says(evaluate({ .goods = "G1006", .picId = "p-3" }), "<result>1</result>"));
    EXPECT_EQ(orders().order("D1")->fields.at("reviews"), "1");
}

TEST_F(OrderDetailServiceTest, CommentIsRefusedWhereItDoesNotBelong)
{
    // Each case changes one field of the valid default comment.
    const std::pair<const char*, Comment> refused[] = {
        { "an order not completed", { .order = "D2" } },
        { "another resident's order", { .order = "D3" } },
        { "an unknown order", { .order = "D9" } },
        { "a group-buy order", { .order = "T1", .goods = "T1-1" } },
        { "a goods id not of the order", { .goods = "G9999" } },
        { "only spaces and tabs", { .content = " \t " } },
        { "no picture id", { .picId = "" } },
        { "no resident", { .user = "" } },
    };
    for (auto& [why, comment] : refused)
        EXPECT_TRUE(says(evaluate(comment), "<result>0</result>")) << why;
    // Refused comments leave nothing stored.
    EXPECT_TRUE(details().evaluations().empty());
    // Content of only spaces and tabs is refused, but a line break alone is accepted.
    EXPECT_TRUE(says(evaluate({ .content = "\n" }), "<result>1</result>")) << "a line break is text";
}

TEST_F(OrderDetailServiceTest, ArbitrationIsTextAndOnlyForTheResidentsOwnOrder)
{
    // The resident goes as user_id here, unlike userId in the comment request.
    auto arbitrate = [this](const std::string& user, const std::string& order, const std::string& content) {
        httplib::Params params { { "user_id", user }, { "projectId", "7" }, { "orderId", order },
            { "content", content }, { "suggestType", "3" }, { "picId", "r-1" } };
        auto result = client->Post(kFeed, params);
        return result ? result->body : "";
    };
    upload("a1");
    // The file is registered against the order id D2 itself.
    ASSERT_TRUE(says(registerFile("a1", "D2"), "<string>1</string>"));
    EXPECT_TRUE(says(arbitrate("1001", "D2", "商品破损"), "<string>1</string>"));
    // A repeat is also answered with success, yet the count below shows only one kept suggestion.
    EXPECT_TRUE(says(arbitrate("1001", "D2", "商品破损"), "<string>1</string>")) << "a repeat";
    const std::tuple<const char*, std::string, std::string, std::string> refused[] = {
        { "another resident's order", "1001", "D3", "x" },
        { "a stranger", "2002", "D3", "x" },
        { "a group-buy order", "1001", "T1", "x" },
        { "no text", "1001", "D2", "" },
    };
    // Each refusal answers "<string>0</string>" and stores nothing, as the count of one below
    // confirms.
    for (auto& [why, user, order, content] : refused)
        EXPECT_TRUE(says(arbitrate(user, order, content), "<string>0</string>")) << why;

    auto kept = services->module<SuggestionService>().suggestions();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].suggestType, "3");
    EXPECT_EQ(kept[0].picId, "r-1");
    // The kept arbitration carries the file registered against D2.
    EXPECT_EQ(kept[0].fileIds, std::vector<std::string> { "a1" });
}

}
