#include "server/OperatorServices.h"

#include "server/StandInServer.h"

namespace operatorstub {

OperatorServices::OperatorServices(const std::filesystem::path& dataDir)
{
    (void)dataDir;
    // Each service area adds its module here.
}

OperatorServices::~OperatorServices() = default;

void OperatorServices::install(StandInServer& server)
{
    for (auto& module : m_modules)
        module->install(server);
}

}
