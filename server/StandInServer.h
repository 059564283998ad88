#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace operatorstub {

class OperatorStore;
class UploadServlet;

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request as the stand-in operator received it.
struct RecordedRequest {
    std::string method;
    std::string path; // without the leading "/" and without the query: "kvtapp/rest/goodsModuleInfo/getShoppingsDetail"
    Fields params; // query pairs, then form-body pairs, each in the order they were sent
    Fields headers;
    std::string contentType; // of the request body
    std::string body;
    // The client's address, as the connection came from it; never kept in the store.
    std::string remoteAddress;

    std::optional<std::string> param(const std::string& key) const;
    std::optional<std::string> header(const std::string& key) const; // case-insensitive name
};

struct Reply {
    int status { 200 };
    std::string contentType { "text/xml;charset=UTF-8" };
    std::string body;
    std::chrono::milliseconds delay { 0 };
    Fields headers;
    // When set, the body is this file's contents, sent from the disk a piece at a time as the client reads it.
    std::filesystem::path file;
};

// The operator's servers in one loopback HTTP server: the app server under "kvtapp/", the file server
// (upload servlet and pictures), the SMS gateways, the door-key and marketing services. Every path is
// answered from, in this order: a handler set for it, a reply scripted for it, the file server (a POST to
// "filemanager/FileUploadAndDownloadServlet" stores its body by the "fileid" header and answers "1";
// a GET of "files/<path>" serves an upload, "<data>/files/<path>" or a drawn demo picture), a file of the
// demo data.
// Unknown paths answer 404. Every request is recorded. server/demo/README.md describes the layout.
class StandInServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;
    // The answer to a request that RequestChecks refuses before its handler runs, given the errorMsg.
    using Refusal = std::function<Reply(const std::string& errorMsg)>;
    // Runs before a handler that changes state, outside the store's lock and in the same request context: slow work
    // that reads nothing the lock guards (deriving a password's hash, kept as a fact for the handler and the replay)
    // is done here. A reply it gives answers the request without the handler, and the request is not kept. Not run
    // in a replay, where the facts it kept come from the store.
    using Preparer = std::function<std::optional<Reply>(const RecordedRequest&)>;

    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns false when it cannot listen.
    bool start(int port = 0);
    void stop();
    int port() const { return m_port; }
    std::string baseURL() const; // "http://127.0.0.1:<port>/"

    // A fixed reply for one path (without leading "/"); replaces an earlier one.
    void script(const std::string& path, Reply reply);
    // A computed reply for one path. A request whose texts RequestChecks refuses never reaches the handler:
    // it is answered by the refusal, in the operation's own reply form, or else 400 with the errorMsg as text.
    void handle(const std::string& path, Handler handler, Refusal refusal = {}, Preparer prepare = {});
    // A handler that only reads what the others keep: with a store, its requests are answered beside the others
    // (never waiting for one that changes state) and are not kept, since answering them again changes nothing.
    void handleReading(const std::string& path, Handler handler, Refusal refusal = {});
    // The answer of this path, in its operation's own form of a failure of the server (given kStoreFull), to a change
    // the store cannot keep. Without one it is 503: a path's own refusal (a cart save's "0") tells the resident that
    // what they sent was wrong, which a full store is not.
    void failWith(const std::string& path, Refusal failure);
    // The handler of this path reads its request's body (an XML or JSON document), not only its parameters: the
    // store keeps the bodies of these paths alone. Of the headers it keeps those the handlers read (kKeptHeaders) and
    // the facts the handlers keep.
    void keepBodiesOf(const std::string& path);
    static const std::vector<std::string> kKeptHeaders;
    // The paths of the handlers that change state (set with handle(), not handleReading()), sorted.
    std::vector<std::string> changePaths() const;
    // Forgets the scripted replies and the handlers.
    void clearScripts();

    // Demo data: a path is answered by the file <dir>/<path>.xml, .json, .html or .txt (first found),
    // with the content type of its extension.
    void setDataDirectory(const std::filesystem::path& dir);

    // Files uploaded to the file server's servlet are kept under this folder (a temporary one by default)
    // and served back by their relative path, and also as "<fileid>.jpg".
    void setUploadDirectory(const std::filesystem::path& dir);
    // Whether the servlet has stored an upload under this file id.
    bool hasUpload(const std::string& fileId) const;
    // What the servlet keeps, in bytes: one file, the files one client address has stored, and the upload folder
    // in all (UploadServlet::Bounds by default). Past one, an upload is refused and nothing is written.
    void setUploadBounds(size_t perFile, size_t perAddress, size_t inAll);

    // Every reply waits this long after its request came (on top of a scripted reply's own delay), as a slow
    // operator's would. A new delay applies to the replies already waiting too; stop() ends every wait.
    void setReplyDelay(std::chrono::milliseconds delay);
    // How long a connection may take to send its request head before it is closed unanswered; for the
    // servers started from then on.
    void setHeadTimeout(std::chrono::milliseconds timeout);
    // How long a connection may take to send its whole request, body included, before it is closed unanswered;
    // for the servers started from then on.
    void setRequestTimeout(std::chrono::milliseconds timeout);
    // How long a reply may take to be read whole, from its first byte, before its connection is dropped; for the
    // servers started from then on.
    void setReplyTimeout(std::chrono::milliseconds timeout);
    // How many requests are answered at once (OperatorHttpServer::maximumWorkers by default); for the servers
    // started from then on.
    void setWorkers(size_t count);
    // How many connections one client address may hold at once, and how many bytes of request bodies the server
    // receives at once, in all and from one address; past them a connection is answered 503. For the servers
    // started from then on.
    void setConnectionsPerAddress(size_t count);
    void setBodyBytes(size_t all, size_t perAddress);

    // Answers the store's requests again through the handlers, each at its first instant and with its first
    // random seed, dropping the replies; from then on every request a handler that changes state answers is
    // written through to the store (not owned), those handlers answering one request at a time so that it holds
    // them in the order they ran. A request that comes in meanwhile waits for the replay. Kept requests that
    // would not be kept now (those of a reading handler, or whose texts or body are refused) are dropped from the
    // store, and what keeps more than a replay reads is cut. Calls the `replayed` of setRebuild() before any request is
    // answered. Returns how many a handler answered.
    size_t restoreFrom(OperatorStore& store);
    // Called before start() when a store will be replayed once the server listens: requests to the handlers wait
    // from the start until restoreFrom() has replayed it (or stop()), rather than being answered on the seed data
    // and not kept.
    void awaitReplay();

    // A change the store cannot keep is not made: with too little room on the store's disk it is refused before its
    // handler runs, and when the store still fails to write it, the handlers' state is made again from the seed data
    // and the store, as a restart would. Either way the request is answered as the server's failure (failWith(), or
    // else 503). `rebuild` makes the services afresh from the seed data and installs their handlers on
    // this server, handing back what must outlive the old handlers (dropped once none of them can run); the server
    // then replays its store through the new handlers and calls `replayed`, as restoreFrom() does. Every handler
    // waits meanwhile; a reading handler that ran in the instant before may have seen the change that was not kept.
    using Rebuild = std::function<std::shared_ptr<void>()>;
    void setRebuild(Rebuild rebuild, std::function<void()> replayed = {});
    static constexpr const char* kStoreFull = "服务器暂时无法保存，请稍后再试";

    // What a request answered live by a handler sees: its instant and the seed of its random bits (the wall
    // clock and fresh bits by default). A test that must answer the same requests the same way on every run gives
    // its own, which draws the seed from the request it is given rather than from the order requests arrive in;
    // it is called once per request, on the server's worker thread.
    using LiveContext
        = std::function<std::pair<std::chrono::system_clock::time_point, uint64_t>(const RecordedRequest& request)>;
    void setLiveContext(LiveContext context);

    // Told of every request as it arrives, before it is answered, on the server's worker thread.
    void setRequestObserver(std::function<void(const RecordedRequest&)> observer);
    // On by default; a long-running demo turns it off so that uploaded pictures are not kept in memory.
    void setRecording(bool on);

    // A look into the modules behind the handlers: while it is held no handler that changes state runs and no replay
    // or rebuild does (it waits for them as such a handler does), so that what it reads is what the store holds and
    // no rebuild replaces the modules under it. Whoever holds one sends this server no request that changes state
    // and waits for none: that request would wait for the look.
    class Inspection {
    public:
        Inspection(Inspection&&) = default;
        Inspection& operator=(Inspection&&) = default;

    private:
        friend class StandInServer;
        Inspection(std::shared_mutex& replay, std::mutex& store)
            : m_replay(replay)
            , m_store(store)
        {
        }
        std::shared_lock<std::shared_mutex> m_replay;
        std::unique_lock<std::mutex> m_store;
    };
    Inspection inspection();
    // Runs `look` while an inspection is held, and hands back what it returns.
    template<typename Look>
    decltype(auto) inspect(Look&& look)
    {
        auto held = inspection();
        return std::forward<Look>(look)();
    }

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::optional<RecordedRequest> lastRequestTo(const std::string& path) const;
    void clearRequests();

private:
    struct Route {
        Handler handler;
        Refusal refusal;
        Refusal failure;
        Preparer prepare;
        bool reading { false };
    };
    void serve(const httplib::Request& request, std::string body, httplib::Response& response);
    Reply answer(const RecordedRequest& request);
    std::optional<Route> route(const std::string& path) const;
    Reply answerHandled(const RecordedRequest& request);
    std::optional<Reply> answerStored(const Route& route, const RecordedRequest& request, bool& rebuild);
    Reply storeFailure(const Route& route) const;
    void rebuildFromStore();
    size_t replay(OperatorStore& store);
    RecordedRequest keptOf(const RecordedRequest& request) const;
    Reply upload(const RecordedRequest& request);
    std::optional<Reply> picture(const std::string& relativePath);
    std::optional<Reply> dataFile(const std::string& path);
    std::filesystem::path uploadDirectory();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port { 0 };
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_scripts;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Refusal> m_refusals;
    std::map<std::string, Refusal> m_failures;
    std::map<std::string, Preparer> m_preparers;
    std::set<std::string> m_reading;
    std::vector<RecordedRequest> m_requests;
    std::filesystem::path m_dataDir;
    std::filesystem::path m_uploadDir;
    bool m_ownsUploadDir { false };
    std::unique_ptr<UploadServlet> m_uploadServlet;
    bool m_recording { true };
    std::chrono::milliseconds m_replyDelay { 0 };
    std::optional<std::chrono::milliseconds> m_headTimeout;
    std::optional<std::chrono::milliseconds> m_requestTimeout;
    std::optional<std::chrono::milliseconds> m_replyTimeout;
    std::optional<size_t> m_workers;
    std::optional<size_t> m_connectionsPerAddress;
    std::optional<std::pair<size_t, size_t>> m_bodyBytes;
    bool m_stopping { false };
    bool m_replayAwaited { false };
    bool m_rebuilding { false }; // requests to the handlers wait while it is set
    std::set<std::string> m_bodiesKept;
    Rebuild m_rebuild;
    std::function<void()> m_replayed;
    std::condition_variable m_stopCondition;
    std::function<void(const RecordedRequest&)> m_observer;
    LiveContext m_liveContext;
    std::mutex m_storeMutex;
    // Held by the replay alone, and shared by the reading handlers, which wait for the replay but for no other.
    std::shared_mutex m_replayMutex;
    OperatorStore* m_store { nullptr };
    // Set, under the store's lock, when the store did not keep a change its handler made: no change handler runs
    // until the state is made again.
    bool m_rebuildPending { false };
};

}
