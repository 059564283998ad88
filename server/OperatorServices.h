#pragma once

#include <filesystem>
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

    void install(StandInServer& server);

    // Typed access for tests that look into a store.
    template <typename Module> Module& module()
    {
        for (auto& each : m_modules) {
            if (auto* found = dynamic_cast<Module*>(each.get()))
                return *found;
        }
        throw std::logic_error("no such service module");
    }

private:
    std::vector<std::unique_ptr<ServiceModule>> m_modules;
};

}
