/*
 * Uploads a picture to the file servlet and then registers the stored file against a record.
 * uploadImageWithUrl shows the progress overlay unless the screen hides it, and sends the picture
 * as a JPEG body whose header fields describe the file. It hides the overlay half a second after
 * either outcome. uploadImgPathToServer then reports the file id to a module's operation and
 * counts only the reply "1" as accepted.
 */
#include "app/AppConfig.h"
#include "app/BaseViewController.h"
#include "app/Common.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

const char* const kUploadingText = "正在上传...";
constexpr double kJpegQuality = 0.3;
constexpr auto kUploadTimeout = std::chrono::seconds(60);
// The same delay follows success and failure alike, so the overlay never vanishes the instant the
// reply lands.
constexpr auto kOverlayHideDelay = std::chrono::milliseconds(500);

std::string localTimeNow() { return foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss"); }
}

std::string BaseViewController::uploadServletURL()
{
    return AppConfig::fileUploadBase() + "FileUploadAndDownloadServlet";
}

std::string BaseViewController::newFileId()
{
    auto id = Common::getUUIDString();
    // Casting through unsigned char keeps tolower defined for every byte; for example "A1B2-C3"
    // becomes "a1b2-c3".
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id;
}

// The two leading strings are ignored: the request always goes to uploadServletURL.
void BaseViewController::uploadImageWithUrl(const std::string&, const std::string&, const std::string& fileid,
    const ui::Image& image, UploadSuccess success, UploadFailure failure)
{
    // With the overlay hidden nothing is shown here, yet hideLater still calls hide on every
    // outcome.
    if (!hudHidden()) {
        HUD().setLabelText(kUploadingText);
        HUD().setMode(ProgressOverlay::Mode::Indeterminate);
        HUD().show(true);
    }

    auto createTime = localTimeNow();
    net::HttpRequest request;
    request.method = "POST";
    request.url = uploadServletURL();
    request.timeout = kUploadTimeout;
    request.maxBodySize = AppConfig::replyBodyLimit();
    // The body must be set before the headers, since totalsize is taken from its size; an
    // 8003-byte body gives totalsize 1000, as integer division drops the remainder.
    request.body = image.jpegData(kJpegQuality);
    // The servlet's protocol: "totalsize" is the body's length divided by 8, "range" is an offset, not an HTTP range.
    request.headers = {
        { "Content-Type", "text/html" },
        { "type", "1" },
        { "fileid", fileid },
        { "totalsize", std::to_string(request.body.size() / 8) },
        { "filename", fileid + ".jpg" },
        { "range", "0" },
        { "filecreatetime", createTime },
    };

    // The upload keeps the screen and its overlay alive until its callbacks have run. A servlet that answers an
    // error status, or nothing readable, has not stored the file.
    auto keepAlive = lifeline();
    // The raw pointer is used only in closures that also hold keepAlive, which keeps the screen
    // alive until the timer has run.
    auto* self = this;
    auto hideLater = [self, keepAlive] {
        foundation::RunLoop::main().scheduleTimer(
            kOverlayHideDelay, false, [self, keepAlive](foundation::Timer&) { self->HUD().hide(true); });
    };
    // The parser wraps any text body unchanged, so every readable reply reaches success, whatever
    // its content.
    sendToService(
        std::move(request), ReplyForm::Text, [](const std::string& body) { return std::optional<std::string>(body); },
        [hideLater, success = std::move(success)](std::string body) {
            hideLater();
            if (success)
                success(body);
        },
        std::move(failure).after(hideLater), keepAlive);
}

void BaseViewController::uploadImgPathToServer(const std::string& module, const std::string& path,
    const std::string& recordId, const std::string& fileId, UploadSuccess success, UploadFailure failure)
{
    Parameters parameters {
        { "fileId", fileId },
        { "fileType", "1" },
        { "orderId", recordId },
        { "fileStatu", "0" },
        { "doModified", "0" },
        { "createTime", localTimeNow() },
    };
    getStringFromServer(
        module, path, std::nullopt, parameters,
        [success, failure, path](std::optional<std::string> reply) {
            // Only the exact reply "1" counts; "01" or "1 " goes to the failure path.
            if (reply && *reply == "1") {
                foundation::Log::info("uploadImgPathToServer success");
                if (success)
                    success(*reply);
                return;
            }
            // A refused registration ends the caller's chain through its failure path, not silently.
            foundation::Log::warning("uploadImgPathToServer: " + path + " did not accept the file");
            // The message quotes the reply: a reply "0" gives registration not accepted: "0", and
            // no reply gives empty quotes.
            if (failure)
                failure(RequestError {
                    RequestError::Kind::Refused, 0, "registration not accepted: \"" + reply.value_or("") + "\"" });
        },
        failure);
}
