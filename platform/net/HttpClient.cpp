#include "platform/net/HttpClient.h"
#include "platform/net/TimeoutCap.h"

#include "platform/net/CurlLibrary.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace net {

namespace {

    std::atomic<int> s_inFlight { 0 };
    // Set while the process exits, so transfers still running give up instead of holding exit up.
    std::atomic<bool> s_shuttingDown { false };

    // Holds a send()'s completion from the call until it has run on the main loop. The worker thread only
    // ever moves the ticket along, so the completion and whatever it captures are never touched off the main
    // thread. A ticket dropped unrun (the loop was reset) still leaves the in-flight count.
    class Ticket {
    public:
        explicit Ticket(HttpClient::Completion completion)
            : m_completion { std::move(completion) }
        {
            ++s_inFlight;
        }
        ~Ticket() { release(); }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        void complete(HttpResult&& result)
        {
            HttpClient::Completion completion = std::move(m_completion);
            m_completion = nullptr;
            struct Release {
                Ticket& ticket;
                ~Release() { ticket.release(); }
            } release { *this };
            if (completion)
                completion(std::move(result));
        }

    private:
        void release()
        {
            if (!m_released) {
                m_released = true;
                --s_inFlight;
            }
        }

        HttpClient::Completion m_completion;
        bool m_released { false };
    };

    // The transfers under way, so that exit can wake each one from its wait on the network at once instead
    // of after its next progress tick.
    class Transfers {
    public:
        static Transfers& shared()
        {
            static Transfers transfers;
            return transfers;
        }

        // False once the process is ending: the transfer must not start.
        bool add(const CurlLibrary& curl, CURLM* multi)
        {
            std::lock_guard lock { m_mutex };
            if (s_shuttingDown)
                return false;
            m_curl = &curl;
            m_multis.push_back(multi);
            return true;
        }

        void remove(CURLM* multi)
        {
            std::lock_guard lock { m_mutex };
            m_multis.erase(std::remove(m_multis.begin(), m_multis.end(), multi), m_multis.end());
        }

        void cancelAll()
        {
            std::lock_guard lock { m_mutex };
            s_shuttingDown = true;
            for (auto* multi : m_multis)
                m_curl->multi_wakeup(multi);
        }

    private:
        std::mutex m_mutex;
        const CurlLibrary* m_curl { nullptr };
        std::vector<CURLM*> m_multis;
    };

    // The transfer threads. Each thread is joined: by the next start() once it has finished, or when the
    // process exits, so no transfer outlives the run loop it posts to.
    class Workers {
    public:
        static Workers& shared()
        {
            static Workers workers;
            return workers;
        }

        void hold()
        {
            std::lock_guard lock { m_mutex };
            m_holding = true;
        }

        using CannotStart = std::function<void(const std::system_error&)>;

        void release()
        {
            std::vector<Held> held;
            {
                std::lock_guard lock { m_mutex };
                m_holding = false;
                held.swap(m_held);
            }
            for (auto& transfer : held) {
                try {
                    start(std::move(transfer.job), transfer.cannotStart);
                } catch (const std::system_error& error) {
                    transfer.cannotStart(error);
                }
            }
        }

        // Throws std::system_error when no thread can be started; a held transfer is started by release().
        void start(std::function<void()> job, CannotStart cannotStart)
        {
            std::vector<std::thread> finished;
            {
                std::lock_guard lock { m_mutex };
                if (m_holding) {
                    m_held.push_back({ std::move(job), std::move(cannotStart) });
                    return;
                }
                finished.swap(m_finished);
                uint64_t id = m_nextId++;
                m_running.emplace(id, std::thread([this, id, job = std::move(job)]() mutable {
                    job();
                    job = nullptr;
                    finish(id);
                }));
            }
            for (auto& thread : finished)
                thread.join();
        }

        // Cancels what runs, drops what is held (its completion is not called: the program is ending) and joins
        // every thread.
        void endAll()
        {
            Transfers::shared().cancelAll();
            std::vector<std::thread> threads;
            std::vector<Held> held;
            {
                std::lock_guard lock { m_mutex };
                for (auto& [id, thread] : m_running)
                    threads.push_back(std::move(thread));
                m_running.clear();
                for (auto& thread : m_finished)
                    threads.push_back(std::move(thread));
                m_finished.clear();
                held.swap(m_held);
                m_holding = false;
            }
            for (auto& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }

        ~Workers() { endAll(); }

    private:
        // Workers post to the main run loop until they are joined, so that loop must be made first: statics
        // are destroyed in the reverse order, and the joins then happen while the loop still exists.
        Workers()
        {
            foundation::RunLoop::main();
            Transfers::shared();
        }

        void finish(uint64_t id)
        {
            std::lock_guard lock { m_mutex };
            auto it = m_running.find(id);
            if (it == m_running.end())
                return;
            m_finished.push_back(std::move(it->second));
            m_running.erase(it);
        }

        std::mutex m_mutex;
        std::map<uint64_t, std::thread> m_running;
        std::vector<std::thread> m_finished;
        uint64_t m_nextId { 0 };
        struct Held {
            std::function<void()> job;
            CannotStart cannotStart;
        };
        bool m_holding { false };
        std::vector<Held> m_held;
    };

    std::string_view trimmed(std::string_view text)
    {
        auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }

    std::string lowerCased(std::string_view text)
    {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    }

    bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && lowerCased(a) == lowerCased(b);
    }

    // RFC 9110 token characters: method and header names must be made of these, or a caller's text could
    // smuggle extra header lines into the request.
    bool isToken(std::string_view text)
    {
        if (text.empty())
            return false;
        return std::all_of(text.begin(), text.end(), [](unsigned char c) {
            return std::isalnum(c)
                || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        });
    }

    bool isSafeHeaderValue(std::string_view text)
    {
        return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    }

    std::string mediaType(const char* contentType)
    {
        if (!contentType)
            return {};
        std::string_view text(contentType);
        return lowerCased(trimmed(text.substr(0, text.find(';'))));
    }

    struct Received {
        const CurlLibrary* curl { nullptr };
        CURL* handle { nullptr };
        std::string body;
        Fields headers;
        size_t maxBodySize { 0 };
        bool tooLarge { false };
    };

    // A body of announced length is read into one buffer of that size, rather than one that doubles as it
    // grows and briefly holds two copies.
    void reserveAnnounced(Received& received)
    {
        curl_off_t length = -1;
        if (received.curl->easy_getinfo(received.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
            || length <= 0)
            return;
        auto announced = static_cast<uint64_t>(length);
        if (received.maxBodySize != 0 && announced > received.maxBodySize)
            return;
        received.body.reserve(static_cast<size_t>(announced));
    }

    size_t receiveBody(char* data, size_t size, size_t count, void* user)
    {
        auto& received = *static_cast<Received*>(user);
        // Returning less than was given aborts the transfer.
        if (received.maxBodySize != 0 && size * count > received.maxBodySize - received.body.size()) {
            received.tooLarge = true;
            return 0;
        }
        if (received.body.capacity() == 0)
            reserveAnnounced(received);
        received.body.append(data, size * count);
        return size * count;
    }

    size_t receiveHeader(char* data, size_t size, size_t count, void* user)
    {
        auto& received = *static_cast<Received*>(user);
        // Every response (an interim 1xx one included) starts with its status line; keep the last one's headers.
        readHeaderLine(std::string_view(data, size * count), received.headers);
        return size * count;
    }

    int checkShutdown(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return s_shuttingDown ? 1 : 0; }

    // Runs the transfer in a multi handle of its own, whose wait exit can cut short (Transfers::cancelAll).
    CURLcode performCancellably(const CurlLibrary& curl, CURL* handle)
    {
        std::unique_ptr<CURLM, decltype(curl.multi_cleanup)> multi { curl.multi_init(), curl.multi_cleanup };
        if (!multi || curl.multi_add_handle(multi.get(), handle) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        CURLcode code = CURLE_ABORTED_BY_CALLBACK;
        if (Transfers::shared().add(curl, multi.get())) {
            int running = 1;
            while (!s_shuttingDown) {
                if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
                    code = CURLE_FAILED_INIT;
                    break;
                }
                int queued = 0;
                if (CURLMsg* message = curl.multi_info_read(multi.get(), &queued);
                    message && message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    break;
                }
                if (curl.multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                    code = CURLE_FAILED_INIT;
                    break;
                }
            }
            Transfers::shared().remove(multi.get());
        }
        curl.multi_remove_handle(multi.get(), handle);
        return code;
    }

    HttpError::Kind errorKind(CURLcode code)
    {
        switch (code) {
        case CURLE_COULDNT_CONNECT:
            return HttpError::Kind::CannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Kind::TimedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpError::Kind::BadURL;
        case CURLE_ABORTED_BY_CALLBACK:
            return s_shuttingDown ? HttpError::Kind::Cancelled : HttpError::Kind::Other;
        default:
            return HttpError::Kind::Other;
        }
    }

    HttpResult failure(HttpError::Kind kind, std::string message)
    {
        HttpResult result;
        result.error = { kind, std::move(message) };
        return result;
    }

    HttpResult perform(const HttpRequest& request)
    {
        std::string loadError;
        const CurlLibrary* library = CurlLibrary::load(loadError);
        if (!library)
            return failure(HttpError::Kind::Other, loadError);
        const CurlLibrary& curl = *library;

        if (!isToken(request.method))
            return failure(HttpError::Kind::Other, "invalid request method");
        for (const auto& [name, value] : request.headers) {
            if (!isToken(name) || !isSafeHeaderValue(value))
                return failure(HttpError::Kind::Other, "invalid request header \"" + name + "\"");
        }

        std::unique_ptr<CURL, decltype(curl.easy_cleanup)> transfer { curl.easy_init(), curl.easy_cleanup };
        if (!transfer)
            return failure(HttpError::Kind::Other, "cannot create a transfer");
        std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> headerList { nullptr, curl.slist_free_all };

        CURL* handle = transfer.get();
        Received received;
        received.curl = &curl;
        received.handle = handle;
        received.maxBodySize = request.maxBodySize;
        curl.easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        // Only web addresses: a "file:" or other scheme in a URL from a reply must not reach local files.
        curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(0, request.timeout.count())));
        curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl.easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
        curl.easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
        curl.easy_setopt(handle, CURLOPT_HEADERDATA, &received);
        curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkShutdown);

        bool sendsBody = false;
        if (equalsIgnoringCase(request.method, "GET")) {
            curl.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        } else if (equalsIgnoringCase(request.method, "POST")) {
            sendsBody = true;
        } else if (equalsIgnoringCase(request.method, "HEAD")) {
            curl.easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else {
            sendsBody = !request.body.empty();
            curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (sendsBody) {
            // The size is given, so a body with NUL bytes goes out whole.
            curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl.easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        }

        auto appendHeader = [&curl, &headerList](const std::string& line) {
            curl_slist* list = curl.slist_append(headerList.get(), line.c_str());
            if (!list)
                return false;
            headerList.release();
            headerList.reset(list);
            return true;
        };
        bool hasExpect = false;
        for (const auto& [name, value] : request.headers) {
            hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
            // "Name;" is curl's way to send a header with an empty value.
            if (!appendHeader(value.empty() ? name + ";" : name + ": " + value))
                return failure(HttpError::Kind::Other, "out of memory");
        }
        // A large body would otherwise wait for "100 Continue" first, which servers may never send.
        if (sendsBody && !hasExpect && !appendHeader("Expect:"))
            return failure(HttpError::Kind::Other, "out of memory");
        if (headerList)
            curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

        if (request.maxBodySize != 0) // refuses a declared length at once
            curl.easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodySize));

        CURLcode code = performCancellably(curl, handle);
        if (received.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return failure(HttpError::Kind::TooLarge,
                "reply body too large (over " + std::to_string(request.maxBodySize) + " bytes)");
        if (code != CURLE_OK)
            return failure(errorKind(code), curl.easy_strerror(code));

        HttpResponse response;
        curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
        const char* contentType = nullptr;
        curl.easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
        response.contentType = mediaType(contentType);
        response.headers = std::move(received.headers);
        response.body = std::move(received.body);

        HttpResult result;
        result.response = std::move(response);
        return result;
    }

}

namespace {
    std::mutex timeoutCapMutex;
    std::chrono::milliseconds timeoutCap { 0 };
    std::function<bool(const std::string&)> timeoutCapped;
}

void capTimeouts(std::chrono::milliseconds cap, std::function<bool(const std::string& url)> which)
{
    std::lock_guard lock(timeoutCapMutex);
    timeoutCap = cap;
    timeoutCapped = std::move(which);
}

void HttpClient::send(HttpRequest request, Completion completion)
{
    {
        std::lock_guard lock(timeoutCapMutex);
        bool capped = timeoutCap.count() > 0 && (!timeoutCapped || timeoutCapped(request.url));
        if (capped && (request.timeout.count() <= 0 || request.timeout > timeoutCap))
            request.timeout = timeoutCap;
    }
    auto ticket = std::make_shared<Ticket>(std::move(completion));
    // A transfer whose thread cannot be started fails, now or when it was held, rather than never completing.
    auto cannotStart = [ticket](const std::system_error& error) {
        foundation::Log::error(std::string("HttpClient: cannot start a transfer: ") + error.what());
        auto result = std::make_shared<HttpResult>(failure(HttpError::Kind::Other, error.what()));
        foundation::RunLoop::main().post([ticket, result] { ticket->complete(std::move(*result)); });
    };
    try {
        Workers::shared().start(
            [request = std::move(request), ticket]() mutable {
                // Shared, so that the posted work hands the completion the one body read, never a copy of it.
                auto result = std::make_shared<HttpResult>(perform(request));
                foundation::RunLoop::main().post(
                    [ticket = std::move(ticket), result] { ticket->complete(std::move(*result)); });
            },
            cannotStart);
    } catch (const std::system_error& error) {
        cannotStart(error);
    }
}

void HttpClient::holdTransfers() { Workers::shared().hold(); }

void HttpClient::releaseTransfers() { Workers::shared().release(); }

void HttpClient::endTransfers() { Workers::shared().endAll(); }

int HttpClient::inFlight() { return s_inFlight; }

}
