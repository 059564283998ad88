#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace operatorstub {

class StandInServer;

// One service area of the stand-in operator: a small set of handlers over an in-memory store of its own,
// seeded from the demo data. The demo program and the tests install the same modules.
class ServiceModule {
public:
    virtual ~ServiceModule() = default;
    virtual void install(StandInServer& server) = 0;
};

// Every service area, installed on one stand-in server. Paths without a module keep being answered from
// the demo data files.
class OperatorServices {
public:
    explicit OperatorServices(const std::filesystem::path& dataDir);
    ~OperatorServices();
    OperatorServices(const OperatorServices&) = delete;
    OperatorServices& operator=(const OperatorServices&) = delete;

    // Installs every module's handlers on the server, and says which of them read their request's body.
    void install(StandInServer& server);
    // Makes every module afresh from the seed data in place of the ones there were, which are handed back: they go
    // once the last copy is dropped, when none of their handlers can run any more. What was set on the modules (a
    // ledger, an outbox) is set again by whoever set it.
    std::shared_ptr<void> rebuild();
    // Has the server make the modules again from the seed data when its store could not keep a change: `configure`
    // is applied to each new set before its handlers are installed, `replayed` once the store is replayed through it.
    void rebuildOn(StandInServer& server, std::function<void(OperatorServices&)> configure = {},
        std::function<void(OperatorServices&)> replayed = {});
    // Stops the server, then what the modules tell through it on threads of their own (the payment platforms'
    // notices), waiting for a tell under way: after this the server may go before the modules, as in the demo operator.
    void stopServing(StandInServer& server);

    // Typed access for tests that look into a store.
    template<typename Module>
    Module& module()
    {
        for (auto& each : m_modules) {
            if (auto* found = dynamic_cast<Module*>(each.get()))
                return *found;
        }
        throw std::logic_error("no such service module");
    }

private:
    using Modules = std::vector<std::unique_ptr<ServiceModule>>;
    void build();
    static void drop(Modules& modules);

    std::filesystem::path m_dataDir;
    Modules m_modules;
};

}
