/*
 * Drives the request road end to end against a scripted local server. Each fixture points the
 * app's operator address at that server, and a TestScreen with a recording overlay issues
 * requests. The main run loop is then spun until a success or failure callback fills in an
 * Outcome. Parameterized suites cover how module, operation and verb become a path and HTTP
 * method, and how status, content type and body become records or an error kind. Further tests
 * cover overlay order, reply caps, timeouts, the screen's lifetime, the SMS gateways, and how each
 * failure handler shows and counts a failure.
 */
#include "app/RequestRoad.h"
#include "app/AppConfig.h"
#include "app/AppToast.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using operatorstub::Reply;
using operatorstub::StandInServer;

namespace {

// Overlay that remembers what the road did to it, in order.
class RecordingOverlay : public ProgressOverlay {
public:
    void setLabelText(const std::string& text) override
    {
        ProgressOverlay::setLabelText(text);
        events.push_back("text:" + text);
    }
    void show(bool animated) override
    {
        ProgressOverlay::show(animated);
        events.push_back("show");
    }
    void hide(bool animated) override
    {
        ProgressOverlay::hide(animated);
        events.push_back("hide");
    }
    // Recorded only, without calling the base, so "front" appears exactly where the road asks for
    // it.
    void bringToFront() override { events.push_back("front"); }

    // Calls in order, as "text:<label>", "show", "hide" or "front"; tests clear it right before
    // the step they check.
    std::vector<std::string> events;
};

class TestScreen : public RequestRoad, public std::enable_shared_from_this<TestScreen> {
public:
    // The road's overlay is this recording one, so the same object is seen through overlay and
    // through HUD().
    TestScreen() { setHUD(overlay); }
    std::shared_ptr<RecordingOverlay> overlay { std::make_shared<RecordingOverlay>() };

protected:
    // shared_from_this needs the screen to be owned by a shared_ptr, as the fixture's make_shared
    // does; ScreenLivesUntilItsCallbacksRan expects this hold to keep a screen alive while its
    // request is pending.
    std::shared_ptr<void> lifeline() override { return shared_from_this(); }
};

// A loopback port that nothing listens on: bound once to learn a free number, then closed.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed port asks the system for any free one, which getsockname reads back; after close
    // nothing listens there, so a connection to it is refused unless something else takes the port
    // meanwhile.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// What the callbacks left behind; done ends wait(). text is doubly optional: the outer level says
// a string success ran, the inner one is what it handed over.
struct Outcome {
    bool done { false };
    std::optional<RecordList> records;
    std::optional<std::optional<std::string>> text;
    std::optional<RequestError> error;
};

class RequestRoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // From here on every request of the test goes to this server, unless the test points the
        // address elsewhere.
        AppConfig::useOperatorAt(server.baseURL());
    }

    RequestRoad::ArraySuccess onRecords()
    {
        // Success callback that stores the records and ends the wait.
        return [this](RecordList list) {
            outcome.records = std::move(list);
            outcome.done = true;
        };
    }
    // A reader that takes the whole reply as its record.
    static std::optional<std::string> wholeText(const std::string& text) { return text; }
    RequestRoad::StringSuccess onText()
    {
        return [this](std::optional<std::string> text) {
            outcome.text = std::move(text);
            outcome.done = true;
        };
    }
    RequestRoad::Failure onError()
    {
        // Failures go through said, so the page's own handler runs and stores the error for tests
        // to check its kind.
        return RequestFailure::said([this](const RequestError& error) {
            outcome.error = error;
            outcome.done = true;
        });
    }
    void wait()
    {
        // runUntil returns false when it gives up waiting, which fails the test; the ASSERT only
        // leaves wait(), so callers check the outcome afterwards.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([this] { return outcome.done; }));
    }

    // Declared first, so it is built before and torn down after the server and the screen.
    testsupport::TestHome home;
    StandInServer server;
    // Held by shared_ptr so lifeline() works; ScreenLivesUntilItsCallbacksRan drops this pointer
    // on purpose.
    std::shared_ptr<TestScreen> screen { std::make_shared<TestScreen>() };
    Outcome outcome;
};

struct AddressCase {
    const char* name;
    std::string module;
    std::string operation;
    // Built from a string or from std::nullopt, so both an empty and an absent verb can be tested.
    RequestRoad::Verb verb;
    std::string expectedPath;
    std::string expectedMethod;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class RequestAddressTest : public RequestRoadTest, public testing::WithParamInterface<AddressCase> { };

TEST_P(RequestAddressTest, AddressVerbAndParameters)
{
    auto& c = GetParam();
    // One goods element, so exactly one record is expected.
    server.script(c.expectedPath, Reply { 200, "text/xml", "<r><goods><id>1</id></goods></r>" });
    // A space, multi-byte characters, '&' and '=' inside a value, and an empty value: each pair
    // must still reach the server whole.
    Parameters parameters { { "userId", "42" }, { "projectId", "7" }, { "name", "张 三&a=b" }, { "empty", "" } };
    screen->getArrayFromServer(c.module, c.operation, c.verb, parameters, "goods", onRecords(), onError());
    wait();

    ASSERT_TRUE(outcome.records) << (outcome.error ? outcome.error->message : "");
    EXPECT_EQ(outcome.records->size(), 1u);
    auto request = server.lastRequestTo(c.expectedPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, c.expectedMethod);
    // The server's decoded fields must equal the sent pairs exactly, with nothing dropped, split
    // or added.
    EXPECT_EQ(request->params, (operatorstub::Fields(parameters.begin(), parameters.end())));
    if (c.expectedMethod == "POST")
        EXPECT_NE(request->contentType.find("application/x-www-form-urlencoded"), std::string::npos);
    else
        EXPECT_TRUE(request->body.empty());
}

// Only the exact verb "GET" makes a GET; lower-case "get", "post", an empty verb and no verb all
// post. The path is the module and operation under kvtapp/. An empty module puts the operation
// directly under kvtapp/, and a module's trailing slash is not doubled.
INSTANTIATE_TEST_SUITE_P(Road, RequestAddressTest,
    testing::Values(AddressCase { "GetOnlyForExactGET", "rest/goodsModuleInfo", "getShoppingsDetail", "GET",
                        "kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "GET" },
        AddressCase { "LowerCaseGetIsPost", "rest/goodsModuleInfo", "getShoppingsDetail", "get",
            "kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "POST" },
        AddressCase {
            "PostVerb", "rest/crmServiceInfo", "feedInfo", "post", "kvtapp/rest/crmServiceInfo/feedInfo", "POST" },
        AddressCase {
            "EmptyVerbIsPost", "rest/crmServiceInfo", "feedInfo", "", "kvtapp/rest/crmServiceInfo/feedInfo", "POST" },
        AddressCase { "NoVerbIsPost", "rest/crmServiceInfo", "feedInfo", std::nullopt,
            "kvtapp/rest/crmServiceInfo/feedInfo", "POST" },
        AddressCase { "EmptyModuleIsTheWebAppRoot", "", "sync_SyncQuestionnaire_saveQuestionnaireAnswerTI.do", "GET",
            "kvtapp/sync_SyncQuestionnaire_saveQuestionnaireAnswerTI.do", "GET" },
        AddressCase { "ModuleWithSlashGetsNoSecond", "rest/cityInfo/", "cityList", "POST",
            "kvtapp/rest/cityInfo/cityList", "POST" }),
    [](auto& info) { return info.param.name; });

struct ReplyCase {
    const char* name;
    Reply reply;
    bool success;
    size_t records;
    // Read only when success is false; success cases leave it defaulted.
    RequestError::Kind kind;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class RequestReplyTest : public RequestRoadTest, public testing::WithParamInterface<ReplyCase> { };

TEST_P(RequestReplyTest, StatusAndContentType)
{
    auto& c = GetParam();
    server.script("kvtapp/rest/m/op", c.reply);
    // The form without a verb is used, with "rest/m" and "op" making the scripted path.
    screen->getArrayFromServer("rest/m", "op", Parameters {}, "goods", onRecords(), onError());
    wait();
    EXPECT_EQ(outcome.records.has_value(), c.success);
    EXPECT_EQ(outcome.error.has_value(), !c.success);
    if (c.success)
        EXPECT_EQ(outcome.records->size(), c.records);
    else
        EXPECT_EQ(outcome.error->kind, c.kind);
    // Whatever the outcome, the overlay is hidden once a callback has run.
    EXPECT_FALSE(screen->overlay->isShowing());
}

// A list root holding two goods records, each with one id child.
const std::string twoGoods = "<list><goods><id>1</id></goods><goods><id>2</id></goods></list>";

// One "goods" record whose "id" child is the deepest of `depth` nested elements.
std::string nestedXml(size_t depth)
{
    // goods and id are two levels, so depth - 2 list wrappers make id the depth-th element: depth
    // 64 gives 62 wrappers, and a depth of 2 or less gives none.
    std::string text;
    for (size_t i = 2; i < depth; ++i)
        text += "<list>";
    text += "<goods><id>1</id></goods>";
    for (size_t i = 2; i < depth; ++i)
        text += "</list>";
    return text;
}

// XML under text/xml, text/plain, text/html or application/xml reads, and 201 counts as success.
// JSON, non-XML text, unfinished XML, any document type declaration, empty or blank bodies,
// non-UTF-8 text and nesting past 64 are Unreadable, even behind a byte-order mark. JSON brackets
// in element text count toward nesting, but not inside JSON strings. Statuses 302, 404 and 500 are
// BadStatus. A non-text type with a body is BadContentType, yet an empty body of any type is
// Unreadable.
INSTANTIATE_TEST_SUITE_P(Road, RequestReplyTest,
    testing::Values(ReplyCase { "XmlReply", { 200, "text/xml;charset=UTF-8", twoGoods }, true, 2, {} },
        ReplyCase { "XmlAsPlainText", { 200, "text/plain", twoGoods }, true, 2, {} },
        ReplyCase { "XmlAsHtml", { 200, "text/html", twoGoods }, true, 2, {} },
        ReplyCase { "ApplicationXml", { 200, "application/xml", twoGoods }, true, 2, {} },
        ReplyCase { "NoMatchingElementGivesNoRecords", { 200, "text/xml", "<list><other/></list>" }, true, 0, {} },
        // Records are asked of an XML document: other text says nothing about them and is no answer, never a list
        // without records; so is a document declaring a document type, which could define entities of its own.
        ReplyCase { "JsonReplyIsUnreadable", { 200, "application/json", "{\"a\":1}" }, false, 0,
            RequestError::Kind::Unreadable },
        ReplyCase { "NotXmlIsUnreadable", { 200, "text/plain", "error" }, false, 0, RequestError::Kind::Unreadable },
        ReplyCase { "UnfinishedXmlIsUnreadable", { 200, "text/xml", "<list><goods><id>1</id></goods>" }, false, 0,
            RequestError::Kind::Unreadable },
        ReplyCase { "DocumentTypeWithEntitiesIsUnreadable",
            { 200, "text/xml", "<!DOCTYPE list [<!ENTITY e \"x\">]>" + twoGoods }, false, 0,
            RequestError::Kind::Unreadable },
        ReplyCase { "ExternalDocumentTypeIsUnreadable",
            { 200, "text/xml", "<!DOCTYPE list SYSTEM \"http://127.0.0.1:9/list.dtd\">" + twoGoods }, false, 0,
            RequestError::Kind::Unreadable },
        // Every operation answers something: an empty reply would read as a list without records.
        ReplyCase { "EmptyBody", { 200, "text/xml", "" }, false, 0, RequestError::Kind::Unreadable },
        ReplyCase { "EmptyBodyOfAnyType", { 200, "image/png", "" }, false, 0, RequestError::Kind::Unreadable },
        ReplyCase { "BlankBody", { 200, "text/xml", " \r\n\t" }, false, 0, RequestError::Kind::Unreadable },
        // Nesting past the readers' bound is no reply; up to it, a reply reads.
        ReplyCase { "XmlAtTheNestingBound", { 200, "text/xml", nestedXml(64) }, true, 1, {} },
        ReplyCase {
            "XmlPastTheNestingBound", { 200, "text/xml", nestedXml(65) }, false, 0, RequestError::Kind::Unreadable },
        ReplyCase { "XmlNestedDeepAfterAByteOrderMark", { 200, "text/xml", "\xEF\xBB\xBF" + nestedXml(200000) }, false,
            0, RequestError::Kind::Unreadable },
        ReplyCase { "JsonPastTheNestingBound", { 200, "application/json", std::string(65, '[') + std::string(65, ']') },
            false, 0, RequestError::Kind::Unreadable },
        ReplyCase { "JsonInXmlTextPastTheNestingBound",
            { 200, "text/xml", "<list><goods><id>" + std::string(100, '[') + "</id></goods></list>" }, false, 0,
            RequestError::Kind::Unreadable },
        ReplyCase { "BracketsInJsonTextsDoNotNest",
            { 200, "text/xml", "<list><goods><id>{\"a\":\"" + std::string(100, '[') + "\"}</id></goods></list>" }, true,
            1, {} },
        ReplyCase { "Created", { 201, "text/xml", twoGoods }, true, 2, {} },
        ReplyCase { "ServerError", { 500, "text/xml", twoGoods }, false, 0, RequestError::Kind::BadStatus },
        ReplyCase { "NotFound", { 404, "text/html", "<html/>" }, false, 0, RequestError::Kind::BadStatus },
        ReplyCase { "Redirect", { 302, "text/html", "" }, false, 0, RequestError::Kind::BadStatus },
        ReplyCase { "ImageBody", { 200, "image/png", "\x89PNG" }, false, 0, RequestError::Kind::BadContentType },
        ReplyCase { "XmlNotInUtf8", { 200, "text/xml", "<list><goods><id>\xb6\xa9\xb5\xa5</id></goods></list>" }, false,
            0, RequestError::Kind::Unreadable },
        ReplyCase { "OctetStream", { 200, "application/octet-stream", twoGoods }, false, 0,
            RequestError::Kind::BadContentType }),
    [](auto& info) { return info.param.name; });

TEST_F(RequestRoadTest, StringFormReadsTheRootText)
{
    // The root holds only text, and that text is what the string form hands over.
    server.script("kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", Reply { 200, "text/xml", "<string>1</string>" });
    screen->HUD().setLabelText("正在上传...");
    screen->overlay->events.clear();
    screen->getStringFromServer(
        "rest/goodsModuleInfo", "saveShoppingCartOrder", Parameters { { "a", "b" } }, onText(), onError());
    // Before returning, the string form replaces any earlier label with its loading text, brings
    // the overlay to the front and then shows it, in that order.
    EXPECT_EQ(screen->overlay->events, (std::vector<std::string> { "text:正在加载...", "front", "show" }));
    wait();
    ASSERT_TRUE(outcome.text);
    EXPECT_EQ(*outcome.text, "1");
    // The string form takes no verb and posts.
    EXPECT_EQ(server.lastRequestTo("kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder")->method, "POST");
}

// The root's text is asked of an XML document: a reply that is none (plain text, unfinished, or declaring a
// document type) is a failure, not a success without text.
TEST_F(RequestRoadTest, StringFormOfAReplyThatIsNoDocumentIsAFailure)
{
    // Plain text, an unfinished element, an internal entity declaration, and an external document
    // type written in lower case after an XML declaration.
    for (const char* body : { "1", "<string>1", "<!DOCTYPE string [<!ENTITY e \"1\">]><string>&e;</string>",
             "<?xml version=\"1.0\"?><!doctype string SYSTEM \"http://127.0.0.1:9/s.dtd\"><string>1</string>" }) {
        SCOPED_TRACE(body);
        server.script("kvtapp/m/op", Reply { 200, "text/xml", body });
        // Cleared each pass, so an earlier pass's outcome cannot end this wait.
        outcome = {};
        screen->getStringFromServer("m", "op", {}, onText(), onError());
        wait();
        EXPECT_FALSE(outcome.text);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, RequestError::Kind::Unreadable);
        EXPECT_FALSE(screen->overlay->isShowing());
    }
}

// A reply that cannot be read is a failure in every form, never a success with nothing in it.
TEST_F(RequestRoadTest, TextThatIsNotUtf8IsAFailure)
{
    // One non-UTF-8 body serves both forms in turn.
    server.script("kvtapp/m/op", Reply { 200, "text/plain", "<r>\xff\xfe</r>" });
    for (bool whole : { true, false }) {
        SCOPED_TRACE(whole ? "whole text" : "root text");
        outcome = {};
        if (whole)
            screen->getOrignStringFromServer("m", "op", "GET", {}, wholeText, onText(), onError());
        else
            screen->getStringFromServer("m", "op", {}, onText(), onError());
        wait();
        EXPECT_FALSE(outcome.text);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, RequestError::Kind::Unreadable);
        EXPECT_FALSE(screen->overlay->isShowing());
    }
}

TEST_F(RequestRoadTest, TheReaderIsHandedTheTextUnchanged)
{
    std::string json = "[{\"projectName\":\"翠湖苑\"}]";
    // JSON sent as text/html; the reader must get the bytes exactly as sent.
    server.script("kvtapp/rest/projectInfo/sortProjectList", Reply { 200, "text/html", json });
    screen->getOrignStringFromServer(
        "rest/projectInfo", "sortProjectList", "GET", { { "city", "杭州" } }, wholeText, onText(), onError());
    // This form sets the loading text and shows, with no front event, and the overlay spins in
    // indeterminate mode.
    EXPECT_EQ(screen->overlay->events, (std::vector<std::string> { "text:正在加载...", "show" }));
    EXPECT_EQ(screen->overlay->mode(), ProgressOverlay::Mode::Indeterminate);
    wait();
    ASSERT_TRUE(outcome.text);
    EXPECT_EQ(*outcome.text, json);
}

TEST_F(RequestRoadTest, ArrayFormKeepsTheOverlayText)
{
    server.script("kvtapp/m/op", Reply { 200, "text/xml", twoGoods });
    screen->HUD().setLabelText("正在上传...");
    screen->overlay->events.clear();
    screen->getArrayFromServer("m", "op", Parameters {}, "goods", onRecords(), onError());
    // The array form shows before bringing to the front, the reverse of the string form, and sets
    // no text at all.
    EXPECT_EQ(screen->overlay->events, (std::vector<std::string> { "show", "front" }));
    EXPECT_EQ(screen->HUD().labelText(), "正在上传...");
    wait();
    // Once the reply is in, hiding is the last thing done to the overlay.
    EXPECT_EQ(screen->overlay->events.back(), "hide");
}

TEST_F(RequestRoadTest, FirstReplyOfTwoHidesTheOverlay)
{
    server.script("kvtapp/m/fast", Reply { 200, "text/xml", twoGoods });
    // Delayed 400 ms so the fast request, though started second, finishes first.
    server.script("kvtapp/m/slow", Reply { 200, "text/xml", twoGoods, std::chrono::milliseconds(400) });
    int finished = 0;
    bool showingAfterFirst = true;
    auto count = [&](RecordList) {
        // Notes whether the overlay still shows when the first of two overlapping requests
        // finishes; the test expects the first reply to hide it.
        if (++finished == 1)
            showingAfterFirst = screen->overlay->isShowing();
    };
    screen->getArrayFromServer("m", "slow", Parameters {}, "goods", count, onError());
    screen->getArrayFromServer("m", "fast", Parameters {}, "goods", count, onError());
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return finished == 2; }));
    EXPECT_FALSE(showingAfterFirst);
}

TEST_F(RequestRoadTest, HiddenOverlayIsNeverShownButStillHidden)
{
    server.script("kvtapp/m/op", Reply { 200, "text/xml", twoGoods });
    // With the overlay set hidden, the road neither sets its text nor shows it nor brings it
    // forward, but still hides it at the end.
    screen->setHudHidden(true);
    screen->getStringFromServer("m", "op", Parameters {}, onText(), onError());
    wait();
    EXPECT_EQ(screen->overlay->events, std::vector<std::string> { "hide" });
}

TEST_F(RequestRoadTest, RefusedConnectionReachesFailure)
{
    int port = closedPort();
    // Nothing listens at this port, so the connection is refused.
    AppConfig::useOperatorAt("http://127.0.0.1:" + std::to_string(port) + "/");
    bool successRan = false;
    screen->getArrayFromServer(
        "m", "op", Parameters {}, "goods", [&](RecordList) { successRan = true; }, onError());
    wait();
    EXPECT_FALSE(successRan);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, RequestError::Kind::CannotConnect);
    EXPECT_FALSE(screen->overlay->isShowing());
}

TEST_F(RequestRoadTest, AReplyLongerThanTheCapIsAFailedRequest)
{
    struct Case {
        const char* name;
        std::optional<std::string> limit; // the "reply_body_limit" setting
        size_t bodySize;
        bool success;
    };
    // The default cap is 4 * 1024 * 1024 = 4,194,304 bytes, so 4,194,305 already fails. A set cap
    // of 100000 admits exactly that many bytes and refuses one more, and a value that is not a
    // number keeps the default. The setting is never cleared, so both default cases must come
    // before any case that sets it.
    const Case cases[] = {
        { "50 MB under the default cap", std::nullopt, 50'000'000, false },
        { "just over the default cap", std::nullopt, 4 * 1024 * 1024 + 1, false },
        { "at a set cap", "100000", 100'000, true },
        { "one byte over a set cap", "100000", 100'001, false },
        { "a cap that is no number keeps the default", "lots", 100'001, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.limit)
            foundation::Settings::shared().set("reply_body_limit", *c.limit);
        // A document of the given size: one record, padded with a comment.
        std::string body = "<list><goods><id>1</id></goods><!--";
        // The 10 reserved bytes are the "--></list>" tail; with the 35-byte head, a 100,000-byte
        // case gets 99,955 filler characters.
        body += std::string(c.bodySize - body.size() - 10, 'x') + "--></list>";
        ASSERT_EQ(body.size(), c.bodySize);
        server.script("kvtapp/m/op", Reply { 200, "text/xml", std::move(body) });
        outcome = {};
        screen->getArrayFromServer("m", "op", Parameters {}, "goods", onRecords(), onError());
        wait();
        EXPECT_EQ(outcome.records.has_value(), c.success);
        EXPECT_EQ(outcome.error.has_value(), !c.success);
        EXPECT_FALSE(screen->overlay->isShowing());
    }
}

TEST_F(RequestRoadTest, SlowReplyTimesOut)
{
    server.script("kvtapp/m/op", Reply { 200, "text/xml", twoGoods, std::chrono::milliseconds(1500) });
    // A 200 ms timeout against a reply delayed 1500 ms.
    screen->setRequestTimeout(std::chrono::milliseconds(200));
    screen->getStringFromServer("m", "op", Parameters {}, onText(), onError());
    wait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, RequestError::Kind::TimedOut);
}

TEST_F(RequestRoadTest, ScreenLivesUntilItsCallbacksRan)
{
    server.script("kvtapp/m/op", Reply { 200, "text/xml", twoGoods, std::chrono::milliseconds(100) });
    std::weak_ptr<TestScreen> weak = screen;
    bool aliveInCallback = false;
    screen->getArrayFromServer(
        "m", "op", Parameters {}, "goods",
        [&](RecordList) {
            aliveInCallback = !weak.expired();
            outcome.done = true;
        },
        onError());
    // Drops the test's only pointer while the request is pending: the callback must still find the
    // screen alive, and the screen must go away within two seconds after its callbacks have run.
    screen.reset();
    wait();
    EXPECT_TRUE(aliveInCallback);
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return weak.expired(); }, std::chrono::seconds(2)));
}

TEST_F(RequestRoadTest, SmsGatewayChosenByModulePath)
{
    std::string accepted = "<sendresult><errorcode>1</errorcode><message>ok</message></sendresult>";
    server.script("sms/interface/sendmess.htm", Reply { 200, "text/xml", accepted });
    server.script("sms2/sendmess.htm", Reply { 200, "text/xml", accepted });
    Parameters parameters { { "username", "acct" }, { "userpwd", "pw" }, { "mobiles", "13800000000" },
        { "mobilecount", "1" }, { "content", "验证码123456" } };

    screen->getArrayFromSMSServer(
        std::string("sms/interface"), "sendmess.htm", "post", parameters, "sendresult", onRecords(), onError());
    wait();
    ASSERT_TRUE(outcome.records);
    ASSERT_EQ(outcome.records->size(), 1u);
    // A record maps each child element of the sendresult element to its text.
    EXPECT_EQ(outcome.records->at(0).at("errorcode"), "1");
    auto first = server.lastRequestTo("sms/interface/sendmess.htm");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->params, (operatorstub::Fields(parameters.begin(), parameters.end())));

    outcome = {};
    screen->getArrayFromSMSServer(
        std::nullopt, "sendmess.htm", "post", parameters, "sendresult", onRecords(), onError());
    wait();
    EXPECT_TRUE(server.lastRequestTo("sms2/sendmess.htm"));
}

TEST_F(RequestRoadTest, SmsGetFailureRunsBeforeTheOverlayHides)
{
    server.script("sms/interface/sendmess.htm", Reply { 500, "text/xml", "" });
    bool showingInFailure = false;
    // The failure handler looks at the overlay while it runs, after a 500 reply to a GET.
    screen->getArrayFromSMSServer(std::string("sms/interface"), "sendmess.htm", "GET", {}, "sendresult", onRecords(),
        RequestFailure::said([&](const RequestError&) {
            showingInFailure = screen->overlay->isShowing();
            outcome.done = true;
        }));
    wait();
    EXPECT_TRUE(showingInFailure);
    // The overlay is hidden only after the failure handler has returned.
    EXPECT_FALSE(screen->overlay->isShowing());
}

}

// What each way of saying a failure shows, by what went wrong: the network text only when no reply came, the
// service's failure otherwise; a page's own network text replaces only the network's.
TEST_F(RequestRoadTest, EachWayOfSayingAFailureSaysWhatWentWrong)
{
    enum class Way { Toast, ToastOwnText, Said, Quiet };
    enum class Outage { Refused, TimedOut, ServerError, PlainText };
    struct Case {
        const char* name;
        Way way;
        Outage outage;
        std::string toast; // what the road toasts; empty: nothing
        long told, quiet; // what the counts grow by
    };
    // toast and its own-text form toast once and count as told. Own text replaces only the
    // no-network text, so a plain-text reply still shows the service failure text. said counts as
    // told but shows nothing itself, and quiet toasts nothing and counts as quiet.
    const Case cases[] = {
        { "toast, refused", Way::Toast, Outage::Refused, kNoNetworkText, 1, 0 },
        { "toast, timed out", Way::Toast, Outage::TimedOut, kNoNetworkText, 1, 0 },
        { "toast, 500", Way::Toast, Outage::ServerError, kServiceFailureText, 1, 0 },
        { "toast, no document", Way::Toast, Outage::PlainText, kServiceFailureText, 1, 0 },
        { "own text, refused", Way::ToastOwnText, Outage::Refused, "网络开小差了", 1, 0 },
        { "own text, no document", Way::ToastOwnText, Outage::PlainText, kServiceFailureText, 1, 0 },
        { "said by the page", Way::Said, Outage::ServerError, "", 1, 0 },
        { "quiet", Way::Quiet, Outage::Refused, "", 0, 1 },
    };
    int port = closedPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig::useOperatorAt(
            c.outage == Outage::Refused ? "http://127.0.0.1:" + std::to_string(port) + "/" : server.baseURL());
        // Only the timed-out case gets a 100 ms timeout against a 2 s delay; the rest allow 20 s.
        screen->setRequestTimeout(std::chrono::milliseconds(c.outage == Outage::TimedOut ? 100 : 20000));
        if (c.outage == Outage::TimedOut)
            server.script("kvtapp/m/op", Reply { 200, "text/xml", "<string>1</string>", std::chrono::seconds(2) });
        else if (c.outage == Outage::ServerError)
            server.script("kvtapp/m/op", Reply { 500, "text/xml", "<string>1</string>" });
        else
            server.script("kvtapp/m/op", Reply { 200, "text/plain", "系统维护中" });
        // A known toast first, so a case that toasts nothing must leave "before" on the label.
        AppToast::shareInstance()->showToastWith("before", 1);
        outcome = {};
        auto ran = [this](const RequestError& error) {
            outcome.error = error;
            outcome.done = true;
        };
        auto failure = c.way == Way::Toast ? RequestFailure::toast(ran)
            : c.way == Way::ToastOwnText   ? RequestFailure::toast("网络开小差了", ran)
            : c.way == Way::Said           ? RequestFailure::said(ran)
                                           : RequestFailure::quiet("the test's own road", ran);
        // Counts are read just before the request, so only this case's growth is compared.
        long told = RequestFailure::toldCount(), quiet = RequestFailure::quietCount();
        screen->getStringFromServer("m", "op", Parameters {}, onText(), failure);
        wait();
        ASSERT_TRUE(outcome.error) << "the page's clean-up runs after every way";
        EXPECT_FALSE(outcome.text);
        EXPECT_EQ(AppToast::shareInstance()->textLabel()->text(), c.toast.empty() ? "before" : c.toast);
        EXPECT_EQ(RequestFailure::toldCount() - told, c.told);
        EXPECT_EQ(RequestFailure::quietCount() - quiet, c.quiet);
    }
}

TEST_F(RequestRoadTest, AFailureMustBeSaidOrNamedQuiet)
{
    // A said failure needs a handler and a quiet one needs a reason; either missing throws.
    EXPECT_THROW(RequestFailure::said({}), std::invalid_argument);
    EXPECT_THROW(RequestFailure::quiet(""), std::invalid_argument);
}

// A page's own reader of the whole reply: what it reads goes to success; a reply it finds no record in is a
// failure like a reply that is no document, never an empty record.
TEST_F(RequestRoadTest, AReplyTheReaderFindsNothingInIsAFailure)
{
    // Accepts only text that starts with {"name": and hands over what follows those 8 characters;
    // any other text gives nullopt, which the road must turn into an Unreadable failure.
    auto reader = [](const std::string& text) -> std::optional<std::string> {
        if (text.rfind("{\"name\":", 0) != 0)
            return std::nullopt;
        return text.substr(8);
    };
    for (bool readable : { true, false }) {
        SCOPED_TRACE(readable ? "a record" : "no record");
        server.script(
            "kvtapp/m/op", Reply { 200, "text/plain", readable ? "{\"name\":\"翠湖苑\"}" : "<html>维护</html>" });
        outcome = {};
        std::optional<std::string> read;
        screen->getOrignStringFromServer(
            "m", "op", std::string("GET"), Parameters {}, reader,
            [&](std::string record) {
                read = std::move(record);
                outcome.done = true;
            },
            onError());
        wait();
        EXPECT_EQ(read.has_value(), readable);
        ASSERT_EQ(outcome.error.has_value(), !readable);
        if (!readable) {
            EXPECT_EQ(outcome.error->kind, RequestError::Kind::Unreadable);
        }
        EXPECT_FALSE(screen->overlay->isShowing());
    }
}

namespace {

struct ServiceCase {
    const char* name;
    RequestRoad::ReplyForm form;
    Reply reply;
    std::optional<RequestError::Kind> failure; // none: the reader's record arrives
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class ServiceRequestTest : public RequestRoadTest, public testing::WithParamInterface<ServiceCase> { };

}

// A request to a service of its own is read as every reply is: no answer, an error status or a text that does
// not read is a failure of the service, and only the caller's reader decides what arrived.
TEST_P(ServiceRequestTest, IsReadOnTheRoad)
{
    auto& c = GetParam();
    // The request's URL is built directly below, so the path has no kvtapp/ prefix.
    server.script("svc/op", c.reply);
    net::HttpRequest request;
    request.url = server.baseURL() + "svc/op";
    RequestRoad::sendToService(
        std::move(request), c.form,
        [](const std::string& body) { return body == "refused" ? std::nullopt : std::optional<std::string>(body); },
        [this](std::string body) {
            outcome.text = std::optional<std::string>(std::move(body));
            outcome.done = true;
        },
        onError(), screen);
    wait();
    if (!c.failure) {
        ASSERT_TRUE(outcome.text);
        EXPECT_EQ(*outcome.text, c.reply.body);
        return;
    }
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, *c.failure);
    // A reply came in each failure case here, so none counts as the network's.
    EXPECT_FALSE(outcome.error->networkFailed()) << "a reply came";
}

// In text form a 200 with any readable body arrives, 500 is BadStatus, and empty or non-UTF-8
// bodies or a body the reader rejects are Unreadable. In bytes form the same bytes that fail as
// text arrive unchanged, and a 404 is BadStatus.
INSTANTIATE_TEST_SUITE_P(Replies, ServiceRequestTest,
    testing::Values(ServiceCase { "text", RequestRoad::ReplyForm::Text, Reply { 200, "application/json", "{}" }, {} },
        ServiceCase { "server_error", RequestRoad::ReplyForm::Text, Reply { 500, "text/plain", "down" },
            RequestError::Kind::BadStatus },
        ServiceCase {
            "empty", RequestRoad::ReplyForm::Text, Reply { 200, "text/plain", "" }, RequestError::Kind::Unreadable },
        ServiceCase { "not_utf8", RequestRoad::ReplyForm::Text, Reply { 200, "text/plain", "\xFF\xD8\xFF" },
            RequestError::Kind::Unreadable },
        ServiceCase { "reader_finds_nothing", RequestRoad::ReplyForm::Text, Reply { 200, "text/plain", "refused" },
            RequestError::Kind::Unreadable },
        ServiceCase { "picture", RequestRoad::ReplyForm::Bytes, Reply { 200, "image/jpeg", "\xFF\xD8\xFF" }, {} },
        ServiceCase { "picture_missing", RequestRoad::ReplyForm::Bytes, Reply { 404, "text/plain", "no" },
            RequestError::Kind::BadStatus }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestRoadTest, AServiceThatDoesNotAnswerIsTheNetworksFailure)
{
    net::HttpRequest request;
    // Nothing listens at this port, so no reply comes: CannotConnect, counted as the network's
    // failure.
    request.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/svc/op";
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text,
        [](const std::string& body) { return std::optional<std::string>(body); }, [](std::string) {}, onError(),
        screen);
    wait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, RequestError::Kind::CannotConnect);
    EXPECT_TRUE(outcome.error->networkFailed());
}

// Only a failure with no reply is the network's: a refusal in the service's words is told as the service's.
TEST(RequestErrorTest, OnlyAMissingReplyIsTheNetworksFailure)
{
    using Kind = RequestError::Kind;
    // Kinds without a reply, and Other, give the no-network text, built here with status 0; every
    // kind after a 200 reply gives the service failure text, Refused included.
    for (auto kind : { Kind::CannotConnect, Kind::TimedOut, Kind::Other })
        EXPECT_EQ(failureText(RequestError { kind, 0, "" }), kNoNetworkText) << static_cast<int>(kind);
    for (auto kind : { Kind::BadStatus, Kind::BadContentType, Kind::Unreadable, Kind::Refused })
        EXPECT_EQ(failureText(RequestError { kind, 200, "" }), kServiceFailureText) << static_cast<int>(kind);
}

namespace {

// A page in a key window whose failure handler does what each case says.
class SaidFailureTest : public RequestRoadTest {
protected:
    void SetUp() override
    {
        RequestRoadTest::SetUp();
        // The window is made key and the list fills it, so what a handler puts up is on screen.
        window->makeKeyAndVisible();
        list->setFrame(window->bounds());
        window->addSubview(list);
        // Reports of a said failure that showed nothing go into silent instead of their default
        // place.
        RequestFailure::checkSaidFailures([this](const std::string& what) { silent.push_back(what); });
        // Any toast left from an earlier test is taken off, so a check starts with none showing.
        AppToast::shareInstance()->removeFromSuperview();
        // Every request in these tests gets a 500 and so fails.
        server.script("kvtapp/m/op", Reply { 500, "text/plain", "down" });
    }
    void TearDown() override
    {
        // Clears the check, the toast and any visible alert, dismissed without animation, so the
        // next test starts with none of them.
        RequestFailure::checkSaidFailures({});
        AppToast::shareInstance()->removeFromSuperview();
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }

    // Runs one failing request whose failure goes to handler, then waits; silent is cleared first
    // so each call sees only its own report.
    void fail(RequestFailure::Handler handler)
    {
        outcome = {};
        silent.clear();
        screen->getArrayFromServer(
            "m", "op", {}, "row", onRecords(), RequestFailure::said([this, handler](const RequestError& error) {
                handler(error);
                outcome.done = true;
            }));
        wait();
        // The check of a page still coming on screen runs on the loop's next turn: let it run before looking.
        bool drained { false };
        foundation::RunLoop::main().post([&drained] { drained = true; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&drained] { return drained; }));
    }

    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<ui::TableView> list { ui::make<ui::TableView>(ui::Rect {}) };
    // One entry per failure the check found that nothing showed.
    std::vector<std::string> silent;
};

}

// A failure handed to the page counts as told only when the page then shows it: a handler that only logs, or
// leaves the list saying "正在加载...", is reported; a toast, an alert or the list's failure view is not.
TEST_F(SaidFailureTest, AHandedOverFailureMustShowOnScreen)
{
    fail([](const RequestError& error) { foundation::Log::warning(error.message); });
    EXPECT_EQ(silent.size(), 1u) << "a handler that only logs";

    // Puts the list in its asking state; a handler that does nothing leaves it so, and that counts
    // as shown nothing.
    showListAsking(*list);
    fail([](const RequestError&) {});
    EXPECT_EQ(silent.size(), 1u) << "a list still asking";

    // The list's own failure view counts as showing the failure.
    fail([this](const RequestError& error) { showListLoadFailure(*list, failureText(error), [] {}); });
    EXPECT_TRUE(silent.empty()) << silent.front();

    // The failure view comes down before the next case, so the toast case is judged on its toast
    // alone.
    list->hideLoadFailure();
    fail([](const RequestError& error) { Common::showBottomToast(failureText(error)); });
    EXPECT_TRUE(silent.empty()) << silent.front();

    // The toast is taken off, so the alert case is judged on its alert alone.
    AppToast::shareInstance()->removeFromSuperview();
    fail([](const RequestError&) {
        auto alert = ui::make<ui::AlertView>(
            "提示", "加载失败", std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
        alert->show();
    });
    EXPECT_TRUE(silent.empty()) << silent.front();
}

// A request a newer one of the same page replaced leaves what shows to the newest: its failure, named so by the
// handler, is counted quiet rather than told and is not reported; a superseded() outside a handler changes nothing.
TEST_F(SaidFailureTest, AReplacedRequestsFailureIsQuietWithWhy)
{
    // Called with no failure handler running, so neither count may change.
    RequestFailure::superseded("outside any handler");
    auto told = RequestFailure::toldCount();
    auto quiet = RequestFailure::quietCount();
    fail([](const RequestError&) {
        RequestFailure::superseded("a newer request asks");
        // Named twice within one handler, the failure is still counted quiet only once.
        RequestFailure::superseded("named twice");
    });
    EXPECT_TRUE(silent.empty()) << silent.front();
    EXPECT_EQ(RequestFailure::toldCount() - told, 0);
    EXPECT_EQ(RequestFailure::quietCount() - quiet, 1);

    // The next failure handed over is told again.
    fail([](const RequestError&) {});
    // Only one told failure is added, for the handler that named nothing.
    EXPECT_EQ(RequestFailure::toldCount() - told, 1);
}
