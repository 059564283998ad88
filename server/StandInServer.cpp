#include "server/StandInServer.h"

#include "server/BodyReader.h"
#include "server/DemoPictures.h"
#include "server/OperatorHttpServer.h"
#include "server/OperatorStore.h"
#include "server/RequestChecks.h"
#include "server/RequestContext.h"
#include "server/SubmissionKeys.h"
#include "server/UploadServlet.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace operatorstub {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view uploadServletPath = "filemanager/FileUploadAndDownloadServlet";
    constexpr std::string_view picturesPrefix = "files/";
    // Far above the app's largest request, a photo of a few megabytes.
    constexpr size_t maximumBodyLength = 10 * 1024 * 1024;
    // The errorMsg of a body past the readers' bounds.
    constexpr const char* kUnreadableBody = "请求内容无法读取";

    // Added to the request headers by httplib itself; the client never sent them.
    constexpr std::array<std::string_view, 4> pseudoHeaders { "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR",
        "LOCAL_PORT" };

    bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    }

    bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
    }

    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A "%" not followed by two hex digits is kept as it is, as most servers do.
    std::string percentDecode(std::string_view text, bool plusAsSpace)
    {
        std::string decoded;
        decoded.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
                i += 2;
            } else if (c == '+' && plusAsSpace) {
                decoded.push_back(' ');
            } else {
                decoded.push_back(c);
            }
        }
        return decoded;
    }

    bool isForm(std::string_view contentType)
    {
        return startsWithIgnoringCase(contentType, "application/x-www-form-urlencoded");
    }

    // Whether the body is within the bounds of the reader that reads it: XML and JSON bodies, and form pairs.
    bool bodyWithinBounds(const RecordedRequest& request)
    {
        return BodyReader::withinBounds(request.body)
            && (!isForm(request.contentType) || BodyReader::formWithinBounds(request.body));
    }

    void appendFormPairs(std::string_view text, Fields& pairs)
    {
        while (!text.empty()) {
            auto end = text.find('&');
            auto piece = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
            if (piece.empty())
                continue;
            auto equals = piece.find('=');
            if (equals == std::string_view::npos)
                pairs.emplace_back(percentDecode(piece, true), std::string {});
            else
                pairs.emplace_back(
                    percentDecode(piece.substr(0, equals), true), percentDecode(piece.substr(equals + 1), true));
        }
    }

    // Only plain names below the folder: no empty, "." or ".." segment (so no absolute path either),
    // no backslash and no NUL.
    std::optional<fs::path> safeRelativePath(std::string_view path)
    {
        if (path.empty() || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
            return std::nullopt;
        fs::path relative;
        while (true) {
            auto slash = path.find('/');
            auto segment = path.substr(0, slash);
            if (segment.empty() || segment == "." || segment == "..")
                return std::nullopt;
            relative /= fs::path(std::string(segment));
            if (slash == std::string_view::npos)
                return relative;
            path = path.substr(slash + 1);
        }
    }

    // A regular file that, with every link resolved, still lies inside the folder.
    std::optional<fs::path> regularFileInside(const fs::path& folder, const fs::path& candidate)
    {
        std::error_code error;
        if (folder.empty() || !fs::is_regular_file(candidate, error))
            return std::nullopt;
        auto root = fs::canonical(folder, error);
        if (error)
            return std::nullopt;
        auto resolved = fs::canonical(candidate, error);
        if (error)
            return std::nullopt;
        auto [rootEnd, resolvedEnd] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (rootEnd != root.end() || resolvedEnd == resolved.end())
            return std::nullopt;
        return resolved;
    }

    std::optional<std::string> readFile(const fs::path& file)
    {
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            return std::nullopt;
        std::ostringstream contents;
        contents << stream.rdbuf();
        if (stream.bad())
            return std::nullopt;
        return std::move(contents).str();
    }

    std::string pictureContentType(const fs::path& file, std::string_view contents)
    {
        auto extension = file.extension().string();
        if (equalsIgnoringCase(extension, ".jpg") || equalsIgnoringCase(extension, ".jpeg"))
            return "image/jpeg";
        if (equalsIgnoringCase(extension, ".png"))
            return "image/png";
        // Uploads are stored under their bare file id, so their kind comes from their first bytes.
        if (contents.starts_with("\xFF\xD8\xFF"))
            return "image/jpeg";
        if (contents.starts_with("\x89PNG\r\n\x1A\n"))
            return "image/png";
        return "application/octet-stream";
    }

    Reply makeReply(int status, std::string contentType, std::string body)
    {
        Reply reply;
        reply.status = status;
        reply.contentType = std::move(contentType);
        reply.body = std::move(body);
        return reply;
    }

    Reply textReply(int status, std::string body)
    {
        return makeReply(status, "text/plain;charset=UTF-8", std::move(body));
    }

    // The file's contents as the reply's body, read a piece at a time as the connection takes them; 404 when it
    // cannot be opened.
    void sendFile(const fs::path& file, const std::string& contentType, httplib::Response& response)
    {
        int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (opened < 0) {
            response.status = 404;
            response.set_content("not found\n", "text/plain;charset=UTF-8");
            return;
        }
        // Closed when the last copy of the reply's provider is gone.
        std::shared_ptr<const int> descriptor(new int(opened), [](const int* each) {
            ::close(*each);
            delete each;
        });
        struct stat status { };
        if (::fstat(*descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            response.status = 404;
            response.set_content("not found\n", "text/plain;charset=UTF-8");
            return;
        }
        response.set_content_provider(static_cast<size_t>(status.st_size), contentType,
            [descriptor](size_t offset, size_t length, httplib::DataSink& sink) {
                char piece[64 * 1024];
                ssize_t count;
                do {
                    count = ::pread(*descriptor, piece, std::min(length, sizeof piece), static_cast<off_t>(offset));
                } while (count < 0 && errno == EINTR);
                // A file cut short while it is sent ends the reply unfinished.
                return count > 0 && sink.write(piece, static_cast<size_t>(count));
            });
    }

    fs::path makeTemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "brellisk-uploads-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return {};
        return pattern;
    }

}

std::optional<std::string> RecordedRequest::param(const std::string& key) const
{
    for (auto& [name, value] : params) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::header(const std::string& key) const
{
    for (auto& [name, value] : headers) {
        if (equalsIgnoringCase(name, key))
            return value;
    }
    return std::nullopt;
}

StandInServer::StandInServer()
    : m_uploadServlet(std::make_unique<UploadServlet>())
{
}

StandInServer::~StandInServer()
{
    stop();
    if (m_ownsUploadDir) {
        std::error_code ignored;
        fs::remove_all(m_uploadDir, ignored);
    }
}

bool StandInServer::start(int port)
{
    if (m_server)
        return false;
    DemoPictures::prepare();
    auto server = std::make_unique<OperatorHttpServer>();
    server->set_payload_max_length(maximumBodyLength);
    {
        std::lock_guard lock(m_mutex);
        if (m_headTimeout)
            server->setHeadTimeout(*m_headTimeout);
        if (m_requestTimeout)
            server->setRequestTimeout(*m_requestTimeout);
        if (m_replyTimeout)
            server->setReplyTimeout(*m_replyTimeout);
        if (m_workers)
            server->setWorkers(*m_workers);
        if (m_connectionsPerAddress)
            server->setConnectionsPerAddress(*m_connectionsPerAddress);
        if (m_bodyBytes)
            server->setBodyBytes(m_bodyBytes->first, m_bodyBytes->second);
    }

    auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, OperatorHttpServer::takeBody(request), response);
    };
    // Bodies are taken whole as the server received them rather than read by httplib, which refuses form bodies
    // above 8 kB and keeps their pairs only in a map, out of order.
    auto withBody
        = [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader&) {
              if (request.is_multipart_form_data()) {
                  response.status = 415;
                  response.set_content("multipart bodies are not supported\n", "text/plain;charset=UTF-8");
                  return;
              }
              serve(request, OperatorHttpServer::takeBody(request), response);
          };
    // Unlike ".*", this also matches paths holding an encoded line break.
    const std::string everyPath = "[\\s\\S]*";
    server->Get(everyPath, plain);
    server->Options(everyPath, plain);
    server->Post(everyPath, plain);
    server->Post(everyPath, withBody);
    server->Put(everyPath, plain);
    server->Put(everyPath, withBody);
    server->Patch(everyPath, plain);
    server->Patch(everyPath, withBody);
    server->Delete(everyPath, plain);
    server->Delete(everyPath, withBody);

    int bound
        = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;
    server->lengthenAcceptQueue();

    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_server = std::move(server);
    m_thread = std::thread([server = m_server.get(), finished] {
        server->listen_after_bind();
        *finished = true;
    });
    while (!m_server->is_running() && !*finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*finished) {
        m_thread.join();
        m_server.reset();
        return false;
    }
    m_port = bound;
    return true;
}

void StandInServer::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopCondition.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_port = 0;
}

std::string StandInServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

void StandInServer::script(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_scripts[path] = std::move(reply);
}

void StandInServer::handle(const std::string& path, Handler handler, Refusal refusal, Preparer prepare)
{
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
    m_refusals[path] = std::move(refusal);
    m_preparers[path] = std::move(prepare);
    m_reading.erase(path);
}

void StandInServer::handleReading(const std::string& path, Handler handler, Refusal refusal)
{
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
    m_refusals[path] = std::move(refusal);
    m_preparers.erase(path);
    m_reading.insert(path);
}

std::vector<std::string> StandInServer::changePaths() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    for (auto& [path, handler] : m_handlers) {
        if (!m_reading.contains(path))
            paths.push_back(path);
    }
    return paths;
}

void StandInServer::failWith(const std::string& path, Refusal failure)
{
    std::lock_guard lock(m_mutex);
    m_failures[path] = std::move(failure);
}

void StandInServer::clearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
    m_handlers.clear();
    m_refusals.clear();
    m_failures.clear();
    m_preparers.clear();
    m_reading.clear();
}

void StandInServer::setDataDirectory(const fs::path& dir)
{
    std::lock_guard lock(m_mutex);
    m_dataDir = dir;
}

void StandInServer::setUploadDirectory(const fs::path& dir)
{
    std::lock_guard lock(m_mutex);
    if (m_ownsUploadDir) {
        std::error_code ignored;
        fs::remove_all(m_uploadDir, ignored);
    }
    m_uploadDir = dir;
    m_ownsUploadDir = false;
}

void StandInServer::setReplyDelay(std::chrono::milliseconds delay)
{
    {
        std::lock_guard lock(m_mutex);
        m_replyDelay = delay;
    }
    m_stopCondition.notify_all();
}

void StandInServer::setHeadTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_headTimeout = timeout;
}

void StandInServer::setRequestTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_requestTimeout = timeout;
}

void StandInServer::setReplyTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_replyTimeout = timeout;
}

void StandInServer::setWorkers(size_t count)
{
    std::lock_guard lock(m_mutex);
    m_workers = count;
}

void StandInServer::setConnectionsPerAddress(size_t count)
{
    std::lock_guard lock(m_mutex);
    m_connectionsPerAddress = count;
}

void StandInServer::setBodyBytes(size_t all, size_t perAddress)
{
    std::lock_guard lock(m_mutex);
    m_bodyBytes = std::pair { all, perAddress };
}

void StandInServer::setRequestObserver(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void StandInServer::setLiveContext(LiveContext context)
{
    std::lock_guard lock(m_mutex);
    m_liveContext = std::move(context);
}

void StandInServer::setRecording(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recording = on;
}

std::vector<RecordedRequest> StandInServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedRequest> StandInServer::requestsTo(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> matching;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(matching),
        [&path](const RecordedRequest& request) { return request.path == path; });
    return matching;
}

std::optional<RecordedRequest> StandInServer::lastRequestTo(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_requests.rbegin(), m_requests.rend(),
        [&path](const RecordedRequest& request) { return request.path == path; });
    if (found == m_requests.rend())
        return std::nullopt;
    return *found;
}

void StandInServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void StandInServer::serve(const httplib::Request& request, std::string body, httplib::Response& response)
{
    RecordedRequest recorded;
    recorded.method = request.method;
    // The raw target is parsed here: httplib's own parameter map loses the order of the pairs.
    std::string_view target = request.target;
    auto question = target.find('?');
    auto rawPath = target.substr(0, question);
    if (rawPath.starts_with('/'))
        rawPath.remove_prefix(1);
    recorded.path = percentDecode(rawPath, false);
    if (question != std::string_view::npos)
        appendFormPairs(target.substr(question + 1), recorded.params);
    recorded.remoteAddress = request.remote_addr;
    for (auto& [name, value] : request.headers) {
        if (equalsIgnoringCase(name, OperatorHttpServer::rangeFieldAlias))
            recorded.headers.emplace_back("range", value);
        else if (std::find(pseudoHeaders.begin(), pseudoHeaders.end(), name) == pseudoHeaders.end())
            recorded.headers.emplace_back(name, value);
    }
    recorded.contentType = request.get_header_value("Content-Type");
    // A form past the bound is not taken apart: it is refused before any handler runs.
    if (isForm(recorded.contentType) && BodyReader::formWithinBounds(body))
        appendFormPairs(body, recorded.params);
    recorded.body = std::move(body);

    std::function<void(const RecordedRequest&)> observer;
    {
        std::lock_guard lock(m_mutex);
        if (m_recording)
            m_requests.push_back(recorded);
        observer = m_observer;
    }
    if (observer)
        observer(recorded);

    auto arrived = std::chrono::steady_clock::now();
    Reply reply = answer(recorded);
    {
        // Woken by stop(), so that stopping never waits for a slow reply, and by a change of the reply delay,
        // which applies to the replies already waiting too.
        std::unique_lock lock(m_mutex);
        auto due = [&] { return arrived + reply.delay + m_replyDelay; };
        while (!m_stopping && std::chrono::steady_clock::now() < due())
            m_stopCondition.wait_until(lock, due());
    }
    response.status = reply.status;
    for (auto& [name, value] : reply.headers)
        response.set_header(name, value);
    if (!reply.file.empty()) {
        sendFile(reply.file, reply.contentType, response);
        return;
    }
    response.set_content(reply.body, reply.contentType);
}

Reply StandInServer::answer(const RecordedRequest& request)
{
    bool handled { false };
    std::optional<Reply> scripted;
    {
        std::lock_guard lock(m_mutex);
        if (m_handlers.contains(request.path))
            handled = true;
        else if (auto script = m_scripts.find(request.path); script != m_scripts.end())
            scripted = script->second;
    }
    if (handled)
        return answerHandled(request);
    if (scripted)
        return *scripted;

    if (request.path == uploadServletPath && request.method == "POST")
        return upload(request);
    bool reading = request.method == "GET" || request.method == "HEAD";
    if (reading && request.path.starts_with(picturesPrefix)) {
        if (auto reply = picture(request.path.substr(picturesPrefix.size())))
            return *reply;
    }
    if (auto reply = dataFile(request.path))
        return *reply;
    return textReply(404, "not found\n");
}

std::optional<StandInServer::Route> StandInServer::route(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_handlers.find(path);
    if (found == m_handlers.end())
        return std::nullopt;
    Route route { found->second, {}, {}, {}, m_reading.contains(path) };
    if (auto refusal = m_refusals.find(path); refusal != m_refusals.end())
        route.refusal = refusal->second;
    if (auto failure = m_failures.find(path); failure != m_failures.end())
        route.failure = failure->second;
    if (auto preparer = m_preparers.find(path); preparer != m_preparers.end())
        route.prepare = preparer->second;
    return route;
}

Reply StandInServer::answerHandled(const RecordedRequest& request)
{
    // Checked before any handler waits for the store: a body past the readers' bounds is refused without anything
    // being built from it, and is not kept.
    auto problem = RequestChecks::textProblem(request);
    if (!problem && !bodyWithinBounds(request))
        problem = kUnreadableBody;
    while (true) {
        bool stopping { false };
        {
            std::unique_lock lock(m_mutex);
            m_stopCondition.wait(lock, [this] { return m_stopping || (!m_replayAwaited && !m_rebuilding); });
            stopping = m_stopping;
        }
        bool rebuild { false };
        std::optional<Reply> reply;
        {
            // Held while a handler, its preparer or its refusal runs, all of which belong to the modules: a replay,
            // and a rebuild that replaces the modules, wait for every one of them, and they for it. Handlers are
            // looked up here, so that none of the modules a rebuild replaced ever runs.
            std::shared_lock replayLock(m_replayMutex);
            auto found = route(request.path);
            if (!found)
                return textReply(404, "not found\n");
            if (problem)
                return found->refusal ? found->refusal(*problem) : textReply(400, *problem + "\n");
            reply = answerStored(*found, request, rebuild);
        }
        if (rebuild)
            rebuildFromStore();
        if (reply)
            return *reply;
        // The state is being made again after a change the store did not keep: the request is answered on it.
        if (stopping)
            return textReply(503, std::string(kStoreFull) + "\n");
    }
}

namespace {

    // Drops the parameters a handler would not have stored, and the body, which may hold them as well: a
    // handler that withholds a parameter reads its request's parameters alone.
    void withholdFromStore(RecordedRequest& request, const std::vector<std::string>& withheld)
    {
        if (withheld.empty())
            return;
        auto& params = request.params;
        params.erase(std::remove_if(params.begin(), params.end(),
                         [&withheld](auto& param) {
                             return std::find(withheld.begin(), withheld.end(), param.first) != withheld.end();
                         }),
            params.end());
        request.body.clear();
    }

    bool isFact(const std::string& header) { return startsWithIgnoringCase(header, RequestContext::kFactPrefix); }

    // The headers a replay reads: those the handlers ask for and, when kept by the handlers, the facts.
    Fields headersKept(const Fields& headers, bool withFacts)
    {
        Fields kept;
        for (auto& header : headers) {
            bool read = std::any_of(StandInServer::kKeptHeaders.begin(), StandInServer::kKeptHeaders.end(),
                [&header](const std::string& name) { return equalsIgnoringCase(header.first, name); });
            if (read || (withFacts && isFact(header.first)))
                kept.push_back(header);
        }
        return kept;
    }

    uint64_t bytesOf(const RecordedRequest& request)
    {
        uint64_t bytes = request.method.size() + request.path.size() + request.contentType.size() + request.body.size();
        for (auto* fields : { &request.params, &request.headers }) {
            for (auto& [name, value] : *fields)
                bytes += name.size() + value.size() + 8;
        }
        // The row's own overhead, and the page it may start.
        return bytes + 4096;
    }

    // A preparer draws random bits of its own, not the handler's: the handler then draws the same bits live as in a
    // replay, where no preparer runs.
    uint64_t preparerSeed(uint64_t seed)
    {
        uint64_t z = seed ^ 0x5DEECE66DULL;
        z += 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

}

// What the handlers read of a request's headers: a submission's key, the web pages' resident in the user agent,
// the door-key service's api key and the servlet's file id.
const std::vector<std::string> StandInServer::kKeptHeaders { SubmissionKeys::kHeader, "User-Agent", "api-key",
    "fileid" };

RecordedRequest StandInServer::keptOf(const RecordedRequest& request) const
{
    RecordedRequest kept;
    kept.method = request.method;
    kept.path = request.path;
    kept.params = request.params;
    // Facts come from the handlers alone, never from the client.
    kept.headers = headersKept(request.headers, false);
    kept.contentType = request.contentType;
    bool body { false };
    {
        std::lock_guard lock(m_mutex);
        body = m_bodiesKept.contains(request.path);
    }
    // A form's pairs are among the parameters already; any other body is read by the handlers that say so alone.
    if (body)
        kept.body = request.body;
    return kept;
}

Reply StandInServer::storeFailure(const Route& route) const
{
    return route.failure ? route.failure(kStoreFull) : textReply(503, std::string(kStoreFull) + "\n");
}

std::optional<Reply> StandInServer::answerStored(const Route& route, const RecordedRequest& request, bool& rebuild)
{
    auto guarded = [&request](auto& step) -> std::optional<Reply> {
        try {
            return step(request);
        } catch (const std::exception& error) {
            return textReply(500, std::string("handler failed: ") + error.what() + "\n");
        }
    };
    auto run = [&guarded, &route] { return *guarded(route.handler); };
    LiveContext live;
    {
        std::lock_guard lock(m_mutex);
        live = m_liveContext;
    }
    // Without a store (the tests), and for a handler that only reads, handlers run side by side, as they do on the
    // real servers.
    if (route.reading || (!m_store && !route.prepare)) {
        if (!live)
            return run();
        auto [at, seed] = live(request);
        RequestContext::Scope scope(at, seed);
        return run();
    }
    auto [liveAt, seed] = live ? live(request) : std::pair { RequestContext::now(), RequestContext::randomBits() };
    // Kept to the millisecond, as the store keeps it, so that a replay sees the same instant.
    RequestContext::Clock::time_point at = std::chrono::time_point_cast<std::chrono::milliseconds>(liveAt);
    // A preparer runs outside the store's lock; what it keeps and withholds is its handler's.
    std::vector<std::pair<std::string, std::string>> preparedFacts;
    std::vector<std::string> preparedWithheld;
    if (route.prepare) {
        RequestContext::Scope scope(at, preparerSeed(seed));
        if (auto early = guarded(route.prepare))
            return early;
        preparedFacts = RequestContext::keptFacts();
        preparedWithheld = RequestContext::withheld();
    }
    auto runPrepared = [&, seed = seed](bool& changed, std::vector<std::pair<std::string, std::string>>& facts,
                           std::vector<std::string>& withheld) {
        RequestContext::Scope scope(at, seed);
        for (auto& [name, value] : preparedFacts)
            RequestContext::keepFact(name, value);
        for (auto& param : preparedWithheld)
            RequestContext::withhold(param);
        auto reply = run();
        changed = RequestContext::mayHaveChanged();
        facts = RequestContext::keptFacts();
        withheld = RequestContext::withheld();
        return reply;
    };
    bool changed { true };
    std::vector<std::pair<std::string, std::string>> facts;
    std::vector<std::string> withheld;
    std::unique_lock storeLock(m_storeMutex);
    if (!m_store) {
        storeLock.unlock();
        return runPrepared(changed, facts, withheld);
    }
    // A change the store did not keep is being taken back: nothing runs on the state that holds it.
    if (m_rebuildPending)
        return std::nullopt;
    OperatorStore::Entry entry { keptOf(request),
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(), seed };
    if (!m_store->hasRoomFor(bytesOf(entry.request))) {
        std::fputs("brellisk-operator: the store's disk is full; a change was refused\n", stderr);
        return storeFailure(route);
    }
    Reply reply = runPrepared(changed, facts, withheld);
    // Pictures change nothing; keeping them would only grow the store.
    if (reply.contentType.starts_with("image/") || !changed)
        return reply;
    for (auto& [name, value] : facts)
        entry.request.headers.emplace_back(RequestContext::kFactPrefix + name, value);
    withholdFromStore(entry.request, withheld);
    if (m_store->append(entry))
        return reply;
    // The handler changed the modules' memory already: it is made again from the store, which does not hold this
    // change, before anything else runs, and the request is answered as its operation fails.
    std::fputs("brellisk-operator: the store did not take a change; it is undone and refused\n", stderr);
    m_rebuildPending = true;
    {
        std::lock_guard lock(m_mutex);
        m_rebuilding = true;
    }
    rebuild = true;
    return storeFailure(route);
}

void StandInServer::rebuildFromStore()
{
    std::shared_ptr<void> retired;
    {
        std::unique_lock replayLock(m_replayMutex);
        std::lock_guard storeLock(m_storeMutex);
        if (m_rebuildPending) {
            m_rebuildPending = false;
            Rebuild rebuild;
            std::function<void()> replayed;
            {
                std::lock_guard lock(m_mutex);
                rebuild = m_rebuild;
                replayed = m_replayed;
            }
            try {
                if (!rebuild || !m_store)
                    throw std::runtime_error("no way to make the services again");
                retired = rebuild();
                auto count = replay(*m_store);
                if (replayed)
                    replayed();
                auto line = "brellisk-operator: made the state again from the store (" + std::to_string(count)
                    + " requests)\n";
                std::fputs(line.c_str(), stderr);
            } catch (const std::exception& error) {
                auto line = std::string("brellisk-operator: the state could not be made again (") + error.what()
                    + "); it holds a change the store does not, which a restart will not have\n";
                std::fputs(line.c_str(), stderr);
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_rebuilding = false;
    }
    m_stopCondition.notify_all();
    // The modules replaced go once none of their handlers can run, outside the locks: their threads may be telling
    // this server something meanwhile.
    retired.reset();
}

StandInServer::Inspection StandInServer::inspection()
{
    while (true) {
        bool stopping { false };
        {
            std::unique_lock lock(m_mutex);
            m_stopCondition.wait(lock, [this] { return m_stopping || (!m_replayAwaited && !m_rebuilding); });
            stopping = m_stopping;
        }
        // The locks a handler that changes state holds while it runs, taken in its order.
        Inspection held(m_replayMutex, m_storeMutex);
        // A change the store did not keep is being taken back: the modules hold it until they are made again.
        if (!m_rebuildPending)
            return held;
        if (stopping)
            std::this_thread::yield();
    }
}

size_t StandInServer::replay(OperatorStore& store)
{
    size_t replayed = 0;
    std::set<std::string> bodies;
    {
        std::lock_guard lock(m_mutex);
        bodies = m_bodiesKept;
    }
    std::vector<int64_t> dropped;
    std::vector<OperatorStore::Trim> trims;
    auto wantsBody = [&bodies](const std::string& path) { return bodies.contains(path); };
    bool read = store.forEach(wantsBody, [&](OperatorStore::Entry& entry, size_t keptBodyBytes) {
        auto found = route(entry.request.path);
        if (!found)
            return true;
        // A request kept before its texts and body were checked is refused now, as it would be if it came again;
        // one kept before its handler was known to change nothing changes nothing now. Neither is kept again.
        if (found->reading || RequestChecks::textProblem(entry.request) || !bodyWithinBounds(entry.request)) {
            dropped.push_back(entry.seq);
            return true;
        }
        // What an older operator kept that no replay reads (a body beside its handler, headers) is cut from the store.
        auto headers = headersKept(entry.request.headers, true);
        bool dropBody = keptBodyBytes > 0 && !wantsBody(entry.request.path);
        if (dropBody || headers.size() != entry.request.headers.size()) {
            trims.push_back({ entry.seq, headers, dropBody });
            entry.request.headers = std::move(headers);
        }
        RequestContext::Scope scope(
            RequestContext::Clock::time_point(std::chrono::milliseconds(entry.atMilliseconds)), entry.seed, true);
        std::string_view prefix = RequestContext::kFactPrefix;
        for (auto& [name, value] : entry.request.headers) {
            if (startsWithIgnoringCase(name, prefix))
                RequestContext::keepFact(name.substr(prefix.size()), value);
        }
        try {
            found->handler(entry.request);
        } catch (const std::exception&) {
            return true;
        }
        ++replayed;
        return true;
    });
    if (!read)
        std::fputs(
            "brellisk-operator: the store did not read to its end; the state comes back to where it stopped\n", stderr);
    if (!store.cut(dropped, trims))
        std::fputs("brellisk-operator: the store kept requests (or parts of them) that a replay does not read; it did "
                   "not drop them\n",
            stderr);
    return replayed;
}

size_t StandInServer::restoreFrom(OperatorStore& store)
{
    size_t replayed = 0;
    {
        std::unique_lock replayLock(m_replayMutex);
        std::lock_guard storeLock(m_storeMutex);
        replayed = replay(store);
        m_store = &store;
        std::function<void()> wire;
        {
            std::lock_guard lock(m_mutex);
            wire = m_replayed;
        }
        if (wire)
            wire();
    }
    {
        std::lock_guard lock(m_mutex);
        m_replayAwaited = false;
    }
    m_stopCondition.notify_all();
    return replayed;
}

void StandInServer::awaitReplay()
{
    std::lock_guard lock(m_mutex);
    m_replayAwaited = true;
}

void StandInServer::setRebuild(Rebuild rebuild, std::function<void()> replayed)
{
    std::lock_guard lock(m_mutex);
    m_rebuild = std::move(rebuild);
    m_replayed = std::move(replayed);
}

void StandInServer::keepBodiesOf(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_bodiesKept.insert(path);
}

Reply StandInServer::upload(const RecordedRequest& request)
{
    return m_uploadServlet->store(request, uploadDirectory());
}

void StandInServer::setUploadBounds(size_t perFile, size_t perAddress, size_t inAll)
{
    m_uploadServlet->setBounds({ perFile, perAddress, inAll });
}

std::optional<Reply> StandInServer::picture(const std::string& relativePath)
{
    auto relative = safeRelativePath(relativePath);
    if (!relative)
        return std::nullopt;
    fs::path uploads;
    fs::path data;
    {
        std::lock_guard lock(m_mutex);
        uploads = m_uploadDir;
        data = m_dataDir.empty() ? fs::path {} : m_dataDir / "files";
    }
    for (auto& folder : { uploads, data }) {
        auto file = regularFileInside(folder, folder / *relative);
        // The app registers an upload as "<fileid>.jpg"; the servlet keeps it under the bare id.
        if (!file && folder == uploads && !relative->has_parent_path() && relative->extension() == ".jpg")
            file = regularFileInside(folder, folder / relative->stem());
        if (!file)
            continue;
        // Only its first bytes are read here; the file is sent from the disk.
        std::ifstream stream(*file, std::ios::binary);
        if (!stream)
            continue;
        char start[8] {};
        stream.read(start, sizeof start);
        auto reply = makeReply(
            200, pictureContentType(*file, std::string_view(start, static_cast<size_t>(stream.gcount()))), {});
        reply.file = *file;
        return reply;
    }
    if (auto drawn = DemoPictures::picture(relative->generic_string()))
        return makeReply(200, "image/jpeg", std::move(*drawn));
    return std::nullopt;
}

std::optional<Reply> StandInServer::dataFile(const std::string& path)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 4> kinds { {
        { ".xml", "text/xml;charset=UTF-8" },
        { ".json", "application/json;charset=UTF-8" },
        { ".html", "text/html;charset=UTF-8" },
        { ".txt", "text/plain;charset=UTF-8" },
    } };
    auto relative = safeRelativePath(path);
    if (!relative)
        return std::nullopt;
    fs::path folder;
    {
        std::lock_guard lock(m_mutex);
        folder = m_dataDir;
    }
    for (auto& [extension, contentType] : kinds) {
        auto candidate = folder / relative->parent_path() / (relative->filename().string() + std::string(extension));
        auto file = regularFileInside(folder, candidate);
        if (!file)
            continue;
        if (auto contents = readFile(*file))
            return makeReply(200, std::string(contentType), std::move(*contents));
    }
    return std::nullopt;
}

bool StandInServer::hasUpload(const std::string& fileId) const
{
    if (!UploadServlet::validFileId(fileId))
        return false;
    fs::path uploads;
    {
        std::lock_guard lock(m_mutex);
        uploads = m_uploadDir;
    }
    return regularFileInside(uploads, uploads / fileId).has_value();
}

fs::path StandInServer::uploadDirectory()
{
    std::lock_guard lock(m_mutex);
    if (m_uploadDir.empty()) {
        m_uploadDir = makeTemporaryFolder();
        m_ownsUploadDir = !m_uploadDir.empty();
    }
    return m_uploadDir;
}

}
