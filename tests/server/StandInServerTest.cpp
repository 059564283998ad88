#include "tests/server/OperatorTest.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using operatorstub::Fields;
using operatorstub::Reply;
using operatorstub::StandInServer;
using testing::ElementsAre;
using testing::Pair;

namespace {

// Percent-encodes every byte except ASCII letters, digits and `-_.~`, using uppercase hex, so a
// space becomes `%20` rather than `+`. For '&' (0x26), `c >> 4` gives 2 and `c & 15` gives 6, so
// it yields "%26". A UTF-8 character is encoded byte by byte, so a three-byte character becomes
// nine characters.
std::string formEncode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 15]);
        }
    }
    return encoded;
}

// Fills the four given fields and leaves every other Reply field, such as `delay`, at its default.
Reply makeReply(int status, std::string contentType, std::string body, Fields headers = {})
{
    Reply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

}

TEST_F(OperatorTest, ScriptedRepliesComeBackAsScripted)
{
    struct Case {
        std::string method;
        std::string path;
        Reply reply;
    };
    // The fourth case adds a custom header that the response must carry. The last case pairs 204
    // with an empty body.
    const std::vector<Case> cases {
        { "GET", "kvtapp/rest/goodsModuleInfo/getShoppingsDetail",
            makeReply(200, "text/xml;charset=UTF-8", "<list><result>1</result></list>") },
        { "POST", "kvtapp/rest/crmServiceInfo/uploadCrmFiles", makeReply(500, "text/xml", "<error/>") },
        { "GET", "opendoormidface/owner/opendoor.do", makeReply(200, "application/json", R"({"code":"IOD00000"})") },
        { "POST", "sms/interface/sendmess.htm",
            makeReply(
                200, "text/html", "<sendresult><errorcode>1</errorcode></sendresult>", { { "X-Gateway", "first" } }) },
        { "GET", "kvtapp/empty", makeReply(204, "text/plain", "") },
    };
    // The loop below scripts the same path again, and the first case expects its own reply, not
    // "replaced". So a later script for a path replaces an earlier one.
    server.script("kvtapp/rest/goodsModuleInfo/getShoppingsDetail", makeReply(200, "text/plain", "replaced"));
    for (auto& c : cases)
        server.script(c.path, c.reply);

    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // POSTs send an empty body, so only the scripted reply decides the answer.
        auto result = c.method == "GET" ? client->Get("/" + c.path) : client->Post("/" + c.path, "", "text/plain");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.reply.status);
        EXPECT_EQ(result->body, c.reply.body);
        // Content-Type is checked only when a body came back, so the empty 204 case asserts no
        // type.
        if (!c.reply.body.empty()) {
            EXPECT_EQ(result->get_header_value("Content-Type"), c.reply.contentType);
        }
        for (auto& [name, value] : c.reply.headers)
            EXPECT_EQ(result->get_header_value(name), value);
    }
}

TEST_F(OperatorTest, RecordsQueryAndFormPairsInOrderDecoded)
{
    auto chinese = std::string("中文 标题");
    // The query has `z` twice, a `+` that must decode to a space, and a bare `flag` with no '='.
    // The expected list keeps every pair, duplicates included, in the order sent, and gives `flag`
    // an empty value.
    auto query = "?z=9&title=" + formEncode(chinese) + "&a=x+y&flag&z=1";
    // The path is sent percent-encoded but looked up decoded. The header sent as "type" is read
    // back as "TYPE", so header lookup ignores case.
    ASSERT_TRUE(client->Get("/kvtapp/%E4%B8%AD%E6%96%87/op" + query, { { "type", "1" } }));

    auto get = server.lastRequestTo("kvtapp/中文/op");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->method, "GET");
    EXPECT_THAT(get->params,
        ElementsAre(Pair("z", "9"), Pair("title", chinese), Pair("a", "x y"), Pair("flag", ""), Pair("z", "1")));
    EXPECT_EQ(get->header("TYPE"), "1");
    // httplib adds REMOTE_ADDR to its own request headers. The recording leaves it out because the
    // client never sent it.
    EXPECT_FALSE(get->header("REMOTE_ADDR")) << "httplib's own fields are not headers the client sent";

    // Longer than the 8 kB that httplib itself would accept for a form body.
    std::string longText(20000, 'x');
    // The encoded content contains '&' and '='. Decoding must therefore happen after splitting on
    // them, or the value would break into extra pairs.
    std::string body = "content=" + formEncode("你好&再见=") + "&userpwd=123456&note=" + longText;
    // Nothing answers this path, hence the 404. The request is still recorded, with the query's
    // `page` pair before the body's form pairs.
    auto posted = client->Post("/kvtapp/rest/m/save?page=2", body, "application/x-www-form-urlencoded; charset=UTF-8");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 404);

    auto post = server.lastRequestTo("kvtapp/rest/m/save");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->method, "POST");
    EXPECT_THAT(post->params,
        ElementsAre(
            Pair("page", "2"), Pair("content", "你好&再见="), Pair("userpwd", "123456"), Pair("note", longText)));
    EXPECT_EQ(post->contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(post->body, body);
    EXPECT_EQ(post->param("userpwd"), "123456");
    EXPECT_FALSE(post->param("missing"));

    // `%0A` decodes to a real line break in the recorded path.
    ASSERT_TRUE(client->Get("/kvtapp/line%0Abreak"));
    EXPECT_TRUE(server.lastRequestTo("kvtapp/line\nbreak"));

    // Three requests were made above: the GET, the POST and the line-break GET.
    EXPECT_EQ(server.requests().size(), 3u);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(server.lastRequestTo("kvtapp/rest/m/save"));
}

TEST_F(OperatorTest, NonFormBodyKeepsItsBytesAndOnlyQueryParams)
{
    // The length 12 is passed explicitly so the embedded NUL and the bytes after it stay in the
    // body. Although the body contains "a=b&c=d", it is typed image/jpeg, so it must not be parsed
    // into params.
    const std::string body("\xFF\xD8\xFF\0a=b&c=d", 12);
    ASSERT_TRUE(client->Post("/upload?fileid=q", body, "image/jpeg"));
    ASSERT_TRUE(client->Post("/upload", body, "image/jpeg"));

    auto requests = server.requestsTo("upload");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0].params, ElementsAre(Pair("fileid", "q")));
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].contentType, "image/jpeg");
    // Without a query string, this non-form request has no params at all.
    EXPECT_TRUE(requests[1].params.empty());
    EXPECT_EQ(server.lastRequestTo("upload")->params.size(), 0u);
}

TEST_F(OperatorTest, HandlerThenScriptThenDataFileThenNotFound)
{
    // Each path gets a file, so the file answers only where no handler or script claims that path.
    for (auto name : { "all", "scripted", "file" })
        writeFile(dataDir / "kvtapp" / (std::string(name) + ".xml"), "<from>file</from>");
    server.script("kvtapp/all", makeReply(200, "text/xml", "<from>script</from>"));
    server.script("kvtapp/scripted", makeReply(200, "text/xml", "<from>script</from>"));
    // `kvtapp/all` has a file, a script and this handler, and the handler wins. It echoes `id`, or
    // "?" when the parameter is absent.
    server.handle("kvtapp/all", [](const operatorstub::RecordedRequest& request) {
        return makeReply(200, "text/xml", "<from>handler " + request.param("id").value_or("?") + "</from>");
    });

    const std::vector<std::pair<std::string, std::string>> expected {
        { "/kvtapp/all?id=7", "<from>handler 7</from>" },
        { "/kvtapp/scripted", "<from>script</from>" },
        { "/kvtapp/file", "<from>file</from>" },
    };
    for (auto& [target, body] : expected) {
        auto result = client->Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << target;
        EXPECT_EQ(result->body, body) << target;
    }
    auto missing = client->Get("/kvtapp/none");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // Even a 404 carries a non-empty body.
    EXPECT_FALSE(missing->body.empty());

    // After this call `kvtapp/all` is answered from its file, so `clearScripts()` drops its
    // handler as well as its script.
    server.clearScripts();
    EXPECT_EQ(client->Get("/kvtapp/all")->body, "<from>file</from>");
}

TEST_F(OperatorTest, DataFilesAnswerWithTheirExtensionsContentType)
{
    struct Case {
        std::string file;
        std::string path;
        std::string contentType;
    };
    // Each file is its URL path plus an extension, and that extension chooses the Content-Type. A
    // path already ending in `.do` or `.htm` still gets the extension appended.
    const std::vector<Case> cases {
        { "kvtapp/rest/goodsSlideInfo/getSlides.xml", "kvtapp/rest/goodsSlideInfo/getSlides",
            "text/xml;charset=UTF-8" },
        { "opendoormidface/owner/opendoor.do.json", "opendoormidface/owner/opendoor.do",
            "application/json;charset=UTF-8" },
        { "kvtapp/notice.do.html", "kvtapp/notice.do", "text/html;charset=UTF-8" },
        { "sms/interface/sendmess.htm.txt", "sms/interface/sendmess.htm", "text/plain;charset=UTF-8" },
        { "kvtapp/both.xml", "kvtapp/both", "text/xml;charset=UTF-8" },
    };
    for (auto& c : cases)
        writeFile(dataDir / c.file, "contents of " + c.file);
    // `kvtapp/both` has both a .xml and a .json file. The expected type is XML, so the .xml file
    // is chosen.
    writeFile(dataDir / "kvtapp/both.json", "the json one loses");

    for (auto& c : cases) {
        // A POST with a form body is answered from the same file as a GET.
        for (auto method : { "GET", "POST" }) {
            auto result = std::string(method) == "GET"
                ? client->Get("/" + c.path)
                : client->Post("/" + c.path, "a=1", "application/x-www-form-urlencoded");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200) << method << " " << c.path;
            EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType) << c.path;
            EXPECT_EQ(result->body, "contents of " + c.file) << c.path;
        }
    }
}

TEST_F(OperatorTest, PathsLeavingTheDataFolderAreNeverRead)
{
    const std::string secret = "TOP SECRET";
    writeFile(home.path() / "secret", secret);
    writeFile(home.path() / "secret.txt", secret);
    writeFile(dataDir / "kvtapp/ok.txt", "fine");
    std::filesystem::create_directories(dataDir / "files");
    // These links sit inside the data folder but point outside it. The cases below expect 404 for
    // both the file link and the directory link.
    std::filesystem::create_symlink(home.path() / "secret.txt", dataDir / "kvtapp/link.txt");
    std::filesystem::create_directory_symlink(home.path(), dataDir / "outside");
    auto absolute = (home.path() / "secret").string();

    struct Case {
        std::string target;
        int status;
    };
    // Only `/kvtapp/ok` (backed by ok.txt) is served. Every other target tries to climb out of the
    // data folder: `..` raw or percent-encoded in either case, encoded slashes and backslashes,
    // absolute paths, a trailing NUL, or symlinks.
    const std::vector<Case> cases {
        { "/kvtapp/ok", 200 },
        { "/kvtapp/../../secret", 404 },
        { "/kvtapp/%2e%2e/%2e%2e/secret", 404 },
        { "/%2E%2E/secret", 404 },
        { "/kvtapp/..%2f..%2fsecret", 404 },
        { "/files/../../secret", 404 },
        { "/files/%2e%2e/%2e%2e/secret", 404 },
        { "/" + absolute, 404 },
        { "/files/" + absolute, 404 },
        { "/kvtapp%5c..%5c..%5csecret", 404 },
        { "/kvtapp/ok%00", 404 },
        { "/kvtapp/link", 404 },
        { "/outside/secret", 404 },
        { "/files/../outside/secret", 404 },
    };
    for (auto& c : cases) {
        auto result = client->Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(result->status, c.status) << c.target;
        // The 404 body must not echo the secret file's contents either.
        EXPECT_EQ(result->body.find(secret), std::string::npos) << c.target;
    }
}

TEST_F(OperatorTest, DelayedReplyDoesNotHoldBackOtherRequests)
{
    auto slow = makeReply(200, "text/xml", "<slow/>");
    slow.delay = std::chrono::milliseconds(1000);
    server.script("kvtapp/slow", slow);
    server.script("kvtapp/fast", makeReply(200, "text/xml", "<fast/>"));

    std::mutex mutex;
    std::vector<std::string> finished;
    std::string slowBody;
    std::thread slowRequest([&] {
        auto result = makeClient()->Get("/kvtapp/slow");
        std::lock_guard lock(mutex);
        finished.push_back("slow");
        slowBody = result ? result->body : "";
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polling until the slow request is recorded makes sure the fast request is sent only after
    // the slow one is already being held. The wait is bounded at 20 s.
    while (server.requestsTo("kvtapp/slow").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto fast = client->Get("/kvtapp/fast");
    {
        std::lock_guard lock(mutex);
        finished.push_back("fast");
    }
    slowRequest.join();

    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->body, "<fast/>");
    EXPECT_EQ(slowBody, "<slow/>");
    // "fast" finishing first shows the 1 s delay holds only its own request, not the server's
    // other workers.
    EXPECT_THAT(finished, ElementsAre("fast", "slow"));
}

TEST_F(OperatorTest, StopDoesNotWaitForAPendingDelayedReply)
{
    auto slow = makeReply(200, "text/xml", "<slow/>");
    // A five-minute delay that `stop()` must not wait out. The 60 s bound below allows slack while
    // staying far under it.
    slow.delay = std::chrono::minutes(5);
    server.script("kvtapp/slow", slow);
    std::thread slowRequest([this] { makeClient()->Get("/kvtapp/slow"); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.requestsTo("kvtapp/slow").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto before = std::chrono::steady_clock::now();
    server.stop();
    slowRequest.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
    // After `stop()` the connection fails, so the client gets no result.
    EXPECT_FALSE(makeClient()->Get("/kvtapp/slow")) << "nothing listens after stop()";
}

// Fixtures stop their server before the state its handlers use goes, so stop() must not return while a
// handler is still running.
TEST_F(OperatorTest, StopReturnsOnlyAfterTheHandlerUnderWayHasReturned)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::vector<std::string> events;
    server.handle("kvtapp/held", [&](const operatorstub::RecordedRequest&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The handler blocks until the test sets `released`, for at most 20 s. This keeps it
        // running while `stop()` is under way.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        events.push_back("handler returned");
        return makeReply(200, "text/xml", "<held/>");
    });
    std::thread request([this] { makeClient()->Get("/kvtapp/held"); });
    {
        std::unique_lock lock(mutex);
        // Waiting for `entered` guarantees `stop()` is called while the handler is inside.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered; });
    }
    std::thread stopper([&] {
        server.stop();
        std::lock_guard lock(mutex);
        events.push_back("stop returned");
    });
    // Once nothing listens any more, stop() is under way; only then is the handler let go.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each new connection that still succeeds means the listener is still open. The loop ends once
    // one fails, or after 20 s.
    while (makeClient()->Get("/kvtapp/other") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    stopper.join();
    request.join();

    EXPECT_TRUE(entered);
    // "stop returned" coming after "handler returned" shows `stop()` waited for the handler.
    EXPECT_THAT(events, ElementsAre("handler returned", "stop returned"));
}

TEST(StandInServerLifecycle, StartsOnLoopbackStopsAndStartsAgain)
{
    StandInServer first;
    ASSERT_TRUE(first.start());
    // With no port given, `start()` picks a free one and reports it through `port()` and
    // `baseURL()`.
    EXPECT_GT(first.port(), 0);
    EXPECT_EQ(first.baseURL(), "http://127.0.0.1:" + std::to_string(first.port()) + "/");

    StandInServer second;
    // Starting on a port that is already in use fails instead of sharing it.
    EXPECT_FALSE(second.start(first.port())) << "the port is taken";

    first.stop();
    // `stop()` is called a second time here, and the test then expects a fresh server to start and
    // answer normally.
    first.stop();
    ASSERT_TRUE(second.start());
    httplib::Client client("127.0.0.1", second.port());
    auto result = client.Get("/anything");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
}

// Texts a real service refuses never reach a handler: the operation's own refusal answers them, or 400 with
// the reason where it has none. Scripted replies and files are not handlers and are answered as they are.
TEST_F(OperatorTest, HandlersNeverSeeTextsARealServiceRefuses)
{
    // Atomic because the handler runs on a server thread while the test reads the count.
    std::atomic<int> handled = 0;
    server.handle("kvtapp/plain", [&](const operatorstub::RecordedRequest&) {
        ++handled;
        return makeReply(200, "text/plain", "kept");
    });
    server.handle(
        "kvtapp/own", [&](const operatorstub::RecordedRequest&) { return makeReply(200, "text/plain", "kept"); },
        [](const std::string& errorMsg) {
            return makeReply(200, "text/xml", "<errorMsg>" + errorMsg + "</errorMsg>");
        });
    server.script("kvtapp/scripted", makeReply(200, "text/plain", "scripted"));

    std::string tenThousand;
    // The limit counts characters, not bytes. 10,000 copies of a three-byte character pass, while
    // one more character is refused as too long.
    for (int i = 0; i < 10'000; ++i)
        tenThousand += "字";
    struct Case {
        const char* name;
        std::string key, value;
        std::string refusal; // empty: taken
    };
    // Valid UTF-8 up to the last code point, tab and line breaks, and long texts up to the limit
    // are taken. NUL, control characters, DEL, a noncharacter, invalid or overlong UTF-8, a line
    // break in a name and a 101-character name are refused.
    const Case cases[] = {
        { "Chinese, an emoji and the last code point", "v", "张三😀\xF4\x8F\xBF\xBF", "" },
        { "tab and line breaks", "v", "a\tb\r\nc", "" },
        { "a character past the control ones", "v", "\xC2\x80\xC2\x9F", "" },
        { "10,000 characters", "v", tenThousand, "" },
        { "10,001 characters", "v", tenThousand + "a", "请求内容过长" },
        { "NUL", "v", std::string("a\0b", 3), "请求含有无效字符" },
        { "escape", "v", "\x1B[31m", "请求含有无效字符" },
        { "DEL", "v", "\x7F", "请求含有无效字符" },
        { "U+FFFE", "v", "\xEF\xBF\xBE", "请求含有无效字符" },
        { "Latin-1", "v", "caf\xE9", "请求含有无效字符" },
        { "a five-byte form", "v", "\xF8\x88\x80\x80\x80", "请求含有无效字符" },
        { "an overlong NUL", "v", "\xC0\x80", "请求含有无效字符" },
        { "a line break in a name", "a\nb", "1", "请求含有无效字符" },
        { "a name of 101", std::string(101, 'k'), "1", "请求内容过长" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both key and value are encoded, so the refusal rules apply to names as well as values.
        auto body = formEncode(c.key) + "=" + formEncode(c.value);
        handled = 0;
        auto plain = client->Post("/kvtapp/plain", body, "application/x-www-form-urlencoded");
        auto own = client->Post("/kvtapp/own", body, "application/x-www-form-urlencoded");
        auto scripted = client->Post("/kvtapp/scripted", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(plain && own && scripted);
        // Scripted replies are not handlers, so they answer even the texts that handlers are
        // shielded from.
        EXPECT_EQ(scripted->body, "scripted");
        if (c.refusal.empty()) {
            EXPECT_EQ(plain->status, 200);
            EXPECT_EQ(handled, 1);
            EXPECT_EQ(own->body, "kept");
        } else {
            EXPECT_EQ(plain->status, 400);
            // The plain refusal is a 400 whose body is the reason followed by a newline.
            EXPECT_EQ(plain->body, c.refusal + "\n");
            EXPECT_EQ(handled, 0);
            EXPECT_EQ(own->body, "<errorMsg>" + c.refusal + "</errorMsg>");
        }
    }
}
