// brellisk-operator: the stand-in operator for the app's demo, serving the demo data on the loopback address.

#include "server/KeptAside.h"
#include "server/OperatorHttpServer.h"
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/OrderService.h"
#include "server/PlatformNotices.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"
#include "server/StoreLock.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr int defaultPort = 8090;

struct Options {
    int port { defaultPort };
    std::optional<fs::path> dataDir;
    std::optional<fs::path> uploadDir;
    std::optional<fs::path> storeFile;
    std::chrono::milliseconds delay { 0 };
};

void printUsage(std::ostream& out)
{
    out << "Usage: brellisk-operator [--port N] [--data DIR] [--uploads DIR] [--store FILE] [--delay MS]\n"
           "\n"
           "Serves the operator's app server, file server, SMS gateways, door-key and marketing services\n"
           "on http://127.0.0.1:N/ from the demo data in DIR, until interrupted.\n"
           "\n"
           "  --port N       port to listen on, 0 for any free one (default "
        << defaultPort
        << ")\n"
           "  --data DIR     demo data folder (default <executable's folder>/../share/brellisk/demo when it\n"
           "                 exists, else server/demo below the current folder)\n"
           "  --uploads DIR  folder for uploaded pictures (default a temporary folder, removed on exit)\n"
           "  --store FILE   keep what the services are asked in this SQLite file and come back to it at\n"
           "                 the next start (default none: every start begins from the demo data); a file\n"
           "                 that cannot be opened or changed (no room left on its disk, no rights to it),\n"
           "                 whose file has a second name (a hard link), whose name ends in -wal, -shm or\n"
           "                 -journal (the names of the log, the log's index and the journal SQLite keeps\n"
           "                 beside a store, whether that store is there or not; by the name given or the\n"
           "                 one its links lead to), or that another process holds (its name, whatever file\n"
           "                 now stands at it, or its file, by whatever name each gives it), ends the\n"
           "                 operator with status 1 and is left as it was, nothing made; a symbolic link is\n"
           "                 followed to the file it leads to, which is then the store, and left as it is\n"
           "  --delay MS     answer every request only after MS milliseconds, as a slow operator would\n"
           "  --help         show this text\n";
}

std::optional<int> parsePort(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int port = std::stoi(text);
    if (port > 65535)
        return std::nullopt;
    return port;
}

std::optional<std::chrono::milliseconds> parseMilliseconds(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::chrono::milliseconds(std::stol(text));
}

fs::path defaultDataDirectory()
{
    std::error_code error;
    auto executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto installed = executable.parent_path() / ".." / "share" / "brellisk" / "demo";
        if (fs::is_directory(installed, error))
            return installed.lexically_normal();
    }
    return fs::path("server") / "demo";
}

// The path is the only part of a request that is logged: parameters and bodies carry passwords and the
// SMS gateway's account. Control characters are replaced so that a request cannot forge log lines.
std::string logLine(const operatorstub::RecordedRequest& request)
{
    std::string line = request.method + " " + request.path;
    for (auto& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return line;
}

}

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            return 0;
        }
        if (argument == "--port" && hasValue) {
            auto port = parsePort(argv[++i]);
            if (!port) {
                std::cerr << "brellisk-operator: not a port: " << argv[i] << "\n";
                return 2;
            }
            options.port = *port;
        } else if (argument == "--data" && hasValue) {
            options.dataDir = fs::path(argv[++i]);
        } else if (argument == "--delay" && hasValue) {
            auto delay = parseMilliseconds(argv[++i]);
            if (!delay) {
                std::cerr << "brellisk-operator: not a number of milliseconds: " << argv[i] << "\n";
                return 2;
            }
            options.delay = *delay;
        } else if (argument == "--uploads" && hasValue) {
            options.uploadDir = fs::path(argv[++i]);
        } else if (argument == "--store" && hasValue) {
            options.storeFile = fs::path(argv[++i]);
        } else {
            std::cerr << "brellisk-operator: unknown or incomplete option: " << argument << "\n";
            printUsage(std::cerr);
            return 2;
        }
    }

    auto dataDir = options.dataDir.value_or(defaultDataDirectory());
    std::error_code error;
    if (!fs::is_directory(dataDir, error)) {
        if (options.dataDir) {
            std::cerr << "brellisk-operator: no such data folder: " << dataDir.string() << "\n";
            return 2;
        }
        std::cerr << "brellisk-operator: no demo data at " << dataDir.string() << "; every path answers 404\n";
    }

    // One operator to a store: a second would hand out the ids the first hands out, and each would take the other's
    // records for its own at its next start. The lock holds the store's name, whatever stands at it now, and its
    // file, whatever name it is reached by, and is taken before anything else, so that a second operator ends having
    // touched nothing.
    std::optional<operatorstub::StoreLock> storeLock;
    if (options.storeFile) {
        auto& store = *options.storeFile;
        // Before the lock, which would make a journal that is not there: a store's log taken for a store would be
        // set aside as damage from under the operator that writes to it, and a store kept under a log's name would
        // be removed as the log of a store started beside it.
        if (auto companion = operatorstub::OperatorStore::companionName(store)) {
            std::cerr << "brellisk-operator: the store " << store.string() << " is not used: " << *companion
                      << "; nothing is made or changed: give --store that store itself, or a name of its own\n";
            return 1;
        }
        storeLock = operatorstub::StoreLock::take(store);
        if (storeLock->state() == operatorstub::StoreLock::State::InUse) {
            std::cerr << "brellisk-operator: the store " << store.string() << " is in use by " << storeLock->heldBy()
                      << "; it is left as it was: end that one first or choose another store with --store\n";
            return 1;
        }
        if (storeLock->state() == operatorstub::StoreLock::State::OtherNames) {
            std::cerr << "brellisk-operator: the store " << store.string() << " is not used: its file has "
                      << storeLock->names()
                      << " names (hard links), and SQLite keeps a store's log beside the name it is opened by, so "
                         "that one store would keep a log under each; it is left as it was: keep one name of it, or "
                         "give --store a copy of it\n";
            return 1;
        }
        if (storeLock->state() == operatorstub::StoreLock::State::Failed) {
            if (storeLock->error() != 0)
                std::cerr << "brellisk-operator: cannot open the store " << store.string() << ": "
                          << operatorstub::KeptAside::whyUnusable(store, {}, storeLock->error());
            else
                std::cerr << "brellisk-operator: cannot lock the store " << store.string() << ": "
                          << storeLock->problem();
            std::cerr << "; it is left as it was\n";
            return 1;
        }
    }

    operatorstub::OperatorHttpServer::keepLittleFreedMemory();

    // Blocked before the server's threads start, so that they inherit the mask and only sigwait() sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared before the server, so that its handlers' stores, and the store it writes to, outlive it.
    operatorstub::OperatorServices services(dataDir);
    std::unique_ptr<operatorstub::OperatorStore> store;
    operatorstub::StandInServer server;
    server.setDataDirectory(dataDir);
    services.install(server);
    // What the console and the payment platforms are wired to: on these modules once the store is replayed (by the
    // server, before any request is answered on them), and on those made again from the store when it could not keep
    // a change.
    auto wire = [](operatorstub::OperatorServices& modules) {
        // The messages the SMS gateway takes from now on (not those of the replay, sent before) go to the console:
        // the demo reads its sign-in codes there.
        modules.module<operatorstub::SmsGatewayService>().setOutbox(
            [](const operatorstub::SmsGatewayService::Message& message) {
                auto line = operatorstub::SmsGatewayService::logLine(message) + "\n";
                std::fputs(line.c_str(), stderr);
            });
        // The payment platforms tell the operator of every payment the wallet's ledger holds, whatever became of the
        // phone that paid, once the stored state is back.
        modules.module<operatorstub::PlatformNotices>().watch(std::chrono::milliseconds(500));
        // A refund the wallet's ledger had no room for is written as soon as it has room, whoever asks.
        modules.module<operatorstub::OrderService>().books().keepGivingBack(std::chrono::milliseconds(500));
    };
    services.rebuildOn(server, {}, wire);
    if (options.uploadDir)
        server.setUploadDirectory(*options.uploadDir);
    server.setReplyDelay(options.delay);
    // A demo runs for long; recorded requests (uploaded pictures among them) would only grow.
    server.setRecording(false);
    server.setRequestObserver([](const operatorstub::RecordedRequest& request) {
        auto line = logLine(request) + "\n";
        std::fputs(line.c_str(), stderr);
    });

    // The store is opened before the server listens: one that cannot be opened ends the operator before anyone is
    // answered. It is replayed once the server listens, since records such as a visitor pass's address name it; a
    // request that comes in meanwhile waits for the replay.
    if (options.storeFile) {
        std::string problem;
        store = operatorstub::OperatorStore::open(*options.storeFile, &problem, &*storeLock);
        if (!store) {
            std::cerr << "brellisk-operator: cannot open the store " << options.storeFile->string() << ": " << problem
                      << "\n";
            return 1;
        }
        if (auto aside = store->keptAside())
            std::cerr << "brellisk-operator: the store " << options.storeFile->string() << " was damaged ("
                      << store->damage() << "); it is kept as " << aside->string()
                      << " and the demo data starts afresh\n";
        server.awaitReplay();
    }
    if (!server.start(options.port)) {
        std::cerr << "brellisk-operator: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    if (store) {
        auto replayed = server.restoreFrom(*store);
        std::cerr << "brellisk-operator: came back to the stored state (" << replayed << " requests)\n";
    } else
        wire(services);
    std::cout << "brellisk-operator listening on " << server.baseURL() << std::endl;

    int received = 0;
    while (sigwait(&signals, &received) != 0) { }
    std::cerr << "brellisk-operator: stopping\n";
    // The server goes before the modules do: what they tell through it on threads of their own stops with it.
    services.stopServing(server);
    return 0;
}
