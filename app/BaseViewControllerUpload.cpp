#include "app/AppConfig.h"
#include "app/BaseViewController.h"
#include "app/Common.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

const char* const kUploadingText = "正在上传...";
constexpr double kJpegQuality = 0.3;
constexpr auto kUploadTimeout = std::chrono::seconds(60);
constexpr auto kOverlayHideDelay = std::chrono::milliseconds(500);

std::string localTimeNow() { return foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss"); }

RequestError uploadError(const net::HttpResult& result)
{
    if (!result.response) {
        RequestError error;
        error.message = result.error.message;
        if (result.error.kind == net::HttpError::Kind::CannotConnect)
            error.kind = RequestError::Kind::CannotConnect;
        else if (result.error.kind == net::HttpError::Kind::TimedOut)
            error.kind = RequestError::Kind::TimedOut;
        return error;
    }
    auto status = result.response->status;
    return { RequestError::Kind::BadStatus, status, "file server answered status " + std::to_string(status) };
}

}

std::string BaseViewController::uploadServletURL()
{
    return AppConfig::fileUploadBase() + "FileUploadAndDownloadServlet";
}

std::string BaseViewController::newFileId()
{
    auto id = Common::getUUIDString();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id;
}

void BaseViewController::uploadImageWithUrl(const std::string&, const std::string&, const std::string& fileid,
    const ui::Image& image, UploadSuccess success, UploadFailure failure)
{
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

    // The upload keeps the screen and its overlay alive until its callbacks have run.
    auto keepAlive = lifeline();
    auto* self = this;
    net::HttpClient::send(std::move(request),
        [self, keepAlive, success = std::move(success), failure = std::move(failure)](const net::HttpResult& result) {
            auto hudKeepAlive = keepAlive;
            foundation::RunLoop::main().scheduleTimer(
                kOverlayHideDelay, false, [self, hudKeepAlive](foundation::Timer&) { self->HUD().hide(true); });

            // A servlet that answers with an error status has not stored the file.
            bool stored = result.response && result.response->status >= 200 && result.response->status <= 299;
            if (!stored) {
                auto error = uploadError(result);
                foundation::Log::warning("upload failed: " + error.message);
                if (failure)
                    failure(error);
                return;
            }
            if (success)
                success(result.response->body);
        });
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
            if (reply && *reply == "1") {
                foundation::Log::info("uploadImgPathToServer success");
                if (success)
                    success(*reply);
                return;
            }
            // A refused registration ends the caller's chain through its failure path, not silently.
            foundation::Log::warning("uploadImgPathToServer: " + path + " did not accept the file");
            if (failure)
                failure(RequestError {
                    RequestError::Kind::Other, 0, "registration not accepted: \"" + reply.value_or("") + "\"" });
        },
        failure);
}
