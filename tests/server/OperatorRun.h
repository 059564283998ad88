#pragma once

#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/OrderService.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace operatortest {

inline const std::filesystem::path demoData = std::filesystem::path(__FILE__).parent_path() / "../../server/demo";

// One run of the demo operator on the demo data, keeping its store in the given file (or none), on the port given
// (or any). `extra` installs handlers of the test's own before the store is replayed. When the store cannot keep a
// change, the modules are made again with the same wallet ledger, as the demo operator makes them.
struct OperatorRun {
    explicit OperatorRun(const std::filesystem::path& storeFile, const std::filesystem::path& uploads,
        const std::filesystem::path& walletLedger = {}, int port = 0,
        const std::function<void(operatorstub::StandInServer&)>& extra = {})
        : services(demoData)
    {
        auto configure = [walletLedger](operatorstub::OperatorServices& modules) {
            if (!walletLedger.empty()) {
                modules.module<operatorstub::OrderService>().setWalletLedger(walletLedger);
                modules.module<operatorstub::WeChatPayService>().setWalletLedger(walletLedger);
            }
        };
        configure(services);
        server.setDataDirectory(demoData);
        server.setUploadDirectory(uploads);
        services.install(server);
        services.rebuildOn(server, configure);
        if (extra)
            extra(server);
        // As the demo operator does: the records name the server's address, so it listens first.
        started = server.start(port);
        if (!storeFile.empty()) {
            store = operatorstub::OperatorStore::open(storeFile);
            if (store)
                replayed = server.restoreFrom(*store);
        }
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        client->set_url_encode(false);
    }
    ~OperatorRun() { server.stop(); }

    std::string post(const std::string& path, const std::string& form, const httplib::Headers& headers = {})
    {
        auto reply = client->Post("/" + path, headers, form, "application/x-www-form-urlencoded");
        if (!reply)
            return "no reply";
        // Each run listens on a port of its own.
        auto body = reply->body;
        auto address = "127.0.0.1:" + std::to_string(server.port());
        for (auto at = body.find(address); at != std::string::npos; at = body.find(address, at))
            body.replace(at, address.size(), "127.0.0.1:PORT");
        return std::to_string(reply->status) + " " + body;
    }

    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
    std::unique_ptr<operatorstub::OperatorStore> store;
    std::unique_ptr<httplib::Client> client;
    size_t replayed { 0 };
    bool started { false };
};

// A handler that changes state and holds the store until it is let go, on a connection of its own.
class HeldHandler {
public:
    explicit HeldHandler(OperatorRun& run)
    {
        run.server.handle("kvtapp/test/hold", [this](const operatorstub::RecordedRequest&) {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            return operatorstub::Reply {};
        });
        m_thread = std::thread([port = run.server.port()] {
            httplib::Client client("127.0.0.1", port);
            client.Post("/kvtapp/test/hold", "a=b", "application/x-www-form-urlencoded");
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    ~HeldHandler()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered { false };
    bool m_released { false };
    std::thread m_thread;
};

}
