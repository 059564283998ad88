/*
 * Tests BaseViewController's two photo steps against a StandInServer: sending a JPEG to the file
 * servlet with its description in headers, and registering the stored file id against a record.
 * Each test points AppConfig at the server and fixes the clock. It starts a request with upload or
 * registerFile, then wait runs the main run loop until one callback has filled Outcome and no HTTP
 * request is in flight. The overlay's hiding is checked by moving the fixed clock and draining the
 * loop. Parameterised suites map servlet statuses and registration replies to success or to a
 * RequestError kind, and the last test chains both steps per picture.
 */
#include "app/AppConfig.h"
#include "app/BaseViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>

using operatorstub::Reply;
using operatorstub::StandInServer;
using namespace std::chrono_literals;

namespace {

const std::string kServlet = "filemanager/FileUploadAndDownloadServlet";
const std::string kRegistration = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";

// A loopback port that nothing listens on: bound once to learn a free number, then closed.
int closedPort()
{
    // The address is zeroed, so its port is 0.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the system choose a free port, and getsockname reads back which one.
    // Once the socket is closed, a connection to it is refused, which the no-answer test relies
    // on.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A photo with some structure, so that its JPEG is neither tiny nor trivially uniform.
ui::Image photo(int width = 64, int height = 48)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises across the width and green down the height, for example r = 127 at x = 32
            // of 64. Blue flips on bit 3 of x ^ y, giving an 8-pixel check.
            uint32_t r = (x * 255) / width, g = (y * 255) / height, b = ((x ^ y) & 8) ? 200 : 40;
            pixels[static_cast<size_t>(y * width + x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

// Holds what the success or the failure callback received.
struct Outcome {
    std::optional<std::string> text;
    std::optional<RequestError> error;
    // Counts calls of both callbacks together, so wait can check that exactly one of them ran.
    int calls { 0 };
    bool done() const { return calls > 0; }
};

class PhotoUploadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server must be up before AppConfig is pointed at its address; if it cannot start,
        // the test stops here.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        screen->view();
        // Every time header, time parameter and overlay delay below is measured from this fixed
        // start.
        foundation::Clock::setNow(m_start);
    }
    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Requests still in flight are run to their end here, so none finishes after the fixture
        // is gone.
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; });
    }

    BaseViewController::UploadSuccess onSuccess()
    {
        return [this](const std::string& text) {
            outcome.text = text;
            ++outcome.calls;
        };
    }
    BaseViewController::UploadFailure onFailure()
    {
        // The failure lambda is passed through RequestFailure::said to give the UploadFailure type
        // the screen takes.
        return RequestFailure::said([this](const RequestError& error) {
            outcome.error = error;
            ++outcome.calls;
        });
    }
    // The default url and path are the servlet's. The send test passes others to show that the
    // servlet is still used.
    void upload(const std::string& fileId, const ui::Image& image = photo(), const std::string& url = "filemanager",
        const std::string& path = "FileUploadAndDownloadServlet")
    {
        screen->uploadImageWithUrl(url, path, fileId, image, onSuccess(), onFailure());
    }
    void registerFile(const std::string& recordId, const std::string& fileId)
    {
        screen->uploadImgPathToServer(
            "rest/crmServiceInfo", "uploadCrmFiles", recordId, fileId, onSuccess(), onFailure());
    }
    // A failed runUntil stops the test. After that, drain runs anything still queued, so a second,
    // late callback would show up in calls.
    void wait()
    {
        auto& loop = foundation::RunLoop::main();
        ASSERT_TRUE(loop.runUntil([this] { return outcome.done() && net::HttpClient::inFlight() == 0; }));
        loop.drain();
        EXPECT_EQ(outcome.calls, 1) << "exactly one callback runs";
    }
    // Registration replies are XML; the servlet tests script their own replies.
    static Reply text(const std::string& body) { return Reply { 200, "text/xml;charset=UTF-8", body }; }

    testsupport::TestHome home;
    StandInServer server;
    std::shared_ptr<BaseViewController> screen { std::make_shared<BaseViewController>() };
    Outcome outcome;
    foundation::Clock::TimePoint m_start { std::chrono::sys_days { std::chrono::year { 2024 } / 5 / 20 } + 9h + 30min };
};

TEST_F(PhotoUploadTest, FileIdsAreFreshLowerCaseUUIDs)
{
    // Eight, four, four, four and twelve lower-case hex digits; upper case fails the match.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        auto id = BaseViewController::newFileId();
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        ids.insert(id);
    }
    // All twenty ids differ, so none was repeated.
    EXPECT_EQ(ids.size(), 20u);
}

TEST_F(PhotoUploadTest, SendsTheJpegWithItsDescriptionInHeadersToTheServlet)
{
    auto fileId = BaseViewController::newFileId();
    auto image = photo();
    // The address is fixed whatever the caller passes, as the order-comment screen passes its registration's.
    upload(fileId, image, "rest/goodsModuleInfo", "uploadCommentFiles");
    wait();
    ASSERT_FALSE(outcome.error) << outcome.error->message;
    EXPECT_EQ(outcome.text, "1");

    // Looked up under the servlet even though the call named the comment registration. One
    // recorded request in all shows that nothing went to that address.
    auto sent = server.lastRequestTo(kServlet);
    ASSERT_TRUE(sent);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->contentType, "text/html");
    EXPECT_EQ(sent->header("type"), "1");
    EXPECT_EQ(sent->header("fileid"), fileId);
    EXPECT_EQ(sent->header("filename"), fileId + ".jpg");
    EXPECT_EQ(sent->header("range"), "0");
    EXPECT_EQ(sent->header("filecreatetime"), "2024-05-20 09:30:00");
    // Integer division, so a 1000-byte body is sent as "125".
    EXPECT_EQ(sent->header("totalsize"), std::to_string(sent->body.size() / 8)) << "the length over 8, not the length";

    // Byte-for-byte equal to the image's JPEG at quality 0.3.
    EXPECT_EQ(sent->body, image.jpegData(0.3));
    auto decoded = ui::Image::fromData(sent->body);
    EXPECT_EQ(decoded.pixelWidth(), 64);
    EXPECT_EQ(decoded.pixelHeight(), 48);
    EXPECT_LT(sent->body.size(), image.jpegData(0.9).size()) << "compressed at quality 0.3";
}

TEST_F(PhotoUploadTest, TheOverlayShowsWhileUploadingAndHidesHalfASecondAfter)
{
    upload(BaseViewController::newFileId());
    EXPECT_TRUE(screen->HUD().isShowing());
    EXPECT_EQ(screen->HUD().labelText(), "正在上传...");
    EXPECT_EQ(screen->HUD().mode(), ProgressOverlay::Mode::Indeterminate);

    wait();
    EXPECT_TRUE(screen->HUD().isShowing()) << "the callback runs at once, the overlay stays a little";
    // Hiding is timed by the fixed clock and only runs when the loop is drained. One millisecond
    // short of half a second it is still showing.
    foundation::Clock::setNow(m_start + 499ms);
    foundation::RunLoop::main().drain();
    EXPECT_TRUE(screen->HUD().isShowing());
    foundation::Clock::setNow(m_start + 500ms);
    foundation::RunLoop::main().drain();
    EXPECT_FALSE(screen->HUD().isShowing());
}

TEST_F(PhotoUploadTest, WithTheOverlayHiddenNothingShows)
{
    // With the overlay hidden, the upload still goes ahead and answers.
    screen->setHudHidden(true);
    upload(BaseViewController::newFileId());
    EXPECT_FALSE(screen->HUD().isShowing());
    wait();
    EXPECT_EQ(outcome.text, "1");
}

// stored says whether this status should reach the success callback with the reply's body.
struct StatusCase {
    const char* name;
    int status;
    bool stored;
};

// Prints only the case name, so failure messages stay short.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class UploadStatusTest : public PhotoUploadTest, public testing::WithParamInterface<StatusCase> { };

// The servlet's answer decides: an error status means the file was not stored, so the caller must not
// go on to register it.
TEST_P(UploadStatusTest, OnlyASuccessStatusCountsAsStored)
{
    auto c = GetParam();
    server.script(kServlet, Reply { c.status, "text/plain", "answer" });
    upload(BaseViewController::newFileId());
    wait();
    if (c.stored) {
        EXPECT_EQ(outcome.text, "answer");
        EXPECT_FALSE(outcome.error);
    } else {
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.text);
        EXPECT_EQ(outcome.error->kind, RequestError::Kind::BadStatus);
        EXPECT_EQ(outcome.error->status, c.status);
    }
}

// The generator names each test after its case, such as .../ok or .../server_error.
INSTANTIATE_TEST_SUITE_P(Statuses, UploadStatusTest,
    testing::Values(StatusCase { "ok", 200, true }, StatusCase { "created", 201, true },
        StatusCase { "redirect", 302, false }, StatusCase { "bad_request", 400, false },
        StatusCase { "server_error", 500, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A success status alone does not say the file was stored: a reply that holds nothing (or is not text) is no
// answer of the servlet, and the caller must not go on to register the file.
TEST_F(PhotoUploadTest, ASuccessStatusWithoutAnAnswerIsNotStored)
{
    // An empty body, a body of only whitespace and a line break, and bytes that are not valid
    // UTF-8 text.
    for (auto* body : { "", " \r\n", "\xFF\xD8\xFF" }) {
        SCOPED_TRACE(testing::PrintToString(std::string(body)));
        // Reset for each body, since wait expects exactly one callback.
        outcome = {};
        server.script(kServlet, Reply { 200, "text/plain", body });
        upload(BaseViewController::newFileId());
        wait();
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.text);
        EXPECT_EQ(outcome.error->kind, RequestError::Kind::Unreadable);
        // The server did answer, so the error does not count as a network failure.
        EXPECT_FALSE(outcome.error->networkFailed());
    }
}

TEST_F(PhotoUploadTest, AFileIdTheServletRefusesIsAFailure)
{
    upload("../escape");
    wait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->status, 400);
}

TEST_F(PhotoUploadTest, NoAnswerRunsTheFailureCallbackAndHidesTheOverlayLater)
{
    // Nothing listens on this port, so the connection is refused.
    AppConfig::useOperatorAt("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    upload(BaseViewController::newFileId());
    wait();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, RequestError::Kind::CannotConnect);
    // On failure too, the overlay stays until half a second has passed on the clock.
    EXPECT_TRUE(screen->HUD().isShowing());
    foundation::Clock::setNow(m_start + 500ms);
    foundation::RunLoop::main().drain();
    EXPECT_FALSE(screen->HUD().isShowing());
}

TEST_F(PhotoUploadTest, RegistrationSendsTheSixParametersInOrder)
{
    // A registration succeeds only on a 200 reply whose XML string is 1.
    server.script(kRegistration, text("<string>1</string>"));
    registerFile("record-1", "file-1");
    EXPECT_EQ(screen->HUD().labelText(), "正在加载...");
    wait();
    EXPECT_EQ(outcome.text, "1");

    auto sent = server.lastRequestTo(kRegistration);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    // The fields are compared in order. fileType, fileStatu and doModified are fixed, and
    // createTime comes from the clock to the second.
    EXPECT_EQ(sent->params,
        (operatorstub::Fields { { "fileId", "file-1" }, { "fileType", "1" }, { "orderId", "record-1" },
            { "fileStatu", "0" }, { "doModified", "0" }, { "createTime", "2024-05-20 09:30:00" } }));
}

// Pairs a scripted registration reply with the error kind it should end in.
struct RegistrationCase {
    const char* name;
    Reply reply;
    RequestError::Kind kind;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class UploadRegistrationTest : public PhotoUploadTest, public testing::WithParamInterface<RegistrationCase> { };

// Anything but "1" reaches the failure callback, so a chain of uploads ends where the caller can tell.
TEST_P(UploadRegistrationTest, AnythingButOneEndsInTheFailureCallback)
{
    // Each case scripts a different registration reply; see the instantiation below for the
    // mapping.
    server.script(kRegistration, GetParam().reply);
    registerFile("record-1", "file-1");
    wait();
    EXPECT_FALSE(outcome.text);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, GetParam().kind);
    // The registration overlay is already hidden once the failure callback has run, with no clock
    // advance, unlike the upload overlay.
    EXPECT_FALSE(screen->HUD().isShowing());
}

// A well-formed answer other than 1 is Refused, a body that is not XML is Unreadable, and status
// 500 is BadStatus even when the body says 1.
INSTANTIATE_TEST_SUITE_P(Replies, UploadRegistrationTest,
    testing::Values(
        RegistrationCase { "zero", Reply { 200, "text/xml", "<string>0</string>" }, RequestError::Kind::Refused },
        RegistrationCase { "two", Reply { 200, "text/xml", "<string>2</string>" }, RequestError::Kind::Refused },
        RegistrationCase { "empty", Reply { 200, "text/xml", "<string></string>" }, RequestError::Kind::Refused },
        RegistrationCase { "not_xml", Reply { 200, "text/plain", "1 done" }, RequestError::Kind::Unreadable },
        RegistrationCase {
            "server_error", Reply { 500, "text/xml", "<string>1</string>" }, RequestError::Kind::BadStatus }),
    [](const auto& info) { return std::string(info.param.name); });

// The way the uploading screens chain the two steps: one picture at a time, each registered before the next.
TEST_F(PhotoUploadTest, AChainUploadsAndRegistersEachPictureInTurnAndStopsAtARefusal)
{
    // The second registration is answered 0, so the chain must stop there with the third picture
    // never sent.
    int registrations = 0;
    server.handle(kRegistration, [&registrations](const operatorstub::RecordedRequest&) {
        return text(++registrations == 2 ? "<string>0</string>" : "<string>1</string>");
    });

    std::vector<ui::Image> pictures { photo(32, 32), photo(40, 30), photo(20, 60) };
    auto recordId = BaseViewController::newFileId();
    std::optional<RequestError> ended;
    // Uploads the first picture, and on success registers it under the shared record. Only a
    // successful registration removes that picture and starts the next; any failure sets ended,
    // and the chain stops.
    std::function<void()> next = [&] {
        if (pictures.empty())
            return;
        auto fileId = BaseViewController::newFileId();
        screen->uploadImageWithUrl(
            "filemanager", "FileUploadAndDownloadServlet", fileId, pictures.front(),
            [&, fileId](const std::string&) {
                screen->uploadImgPathToServer(
                    "rest/crmServiceInfo", "uploadCrmFiles", recordId, fileId,
                    [&](const std::string&) {
                        pictures.erase(pictures.begin());
                        next();
                    },
                    RequestFailure::said([&](const RequestError& error) { ended = error; }));
            },
            RequestFailure::said([&](const RequestError& error) { ended = error; }));
    };
    next();
    // The loop runs until a failure ends the chain; the test fails if that never happens.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return ended.has_value(); }));

    auto uploads = server.requestsTo(kServlet);
    auto registered = server.requestsTo(kRegistration);
    // Two uploads and two registrations: the refusal at the second registration stopped the third
    // picture.
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(pictures.size(), 2u) << "the refused picture stays for the caller";
    for (size_t i = 0; i < 2; ++i) {
        // Each registration names the file id its upload sent, under the same record.
        EXPECT_EQ(registered[i].param("fileId"), uploads[i].header("fileid"));
        EXPECT_EQ(registered[i].param("orderId"), recordId);
    }
    EXPECT_NE(uploads[0].header("fileid"), uploads[1].header("fileid"));
}

}
