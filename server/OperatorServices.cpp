#include "server/OperatorServices.h"

#include "server/AddressBookService.h"
#include "server/DoorKeyService.h"
#include "server/FavouritesService.h"
#include "server/HomeService.h"
#include "server/HouseRegisterService.h"
#include "server/MarketingService.h"
#include "server/OwnerFilesService.h"
#include "server/OwnerProfileService.h"
#include "server/RegionService.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"

namespace operatorstub {

OperatorServices::OperatorServices(const std::filesystem::path& dataDir)
{
    (void)dataDir;
    // Each service area adds its module here.
    m_modules.push_back(std::make_unique<FavouritesService>(dataDir));
    m_modules.push_back(std::make_unique<SuggestionService>(dataDir));
    m_modules.push_back(std::make_unique<RegionService>(dataDir));
    m_modules.push_back(std::make_unique<OwnerProfileService>(dataDir));
    m_modules.push_back(std::make_unique<AddressBookService>(dataDir));
    m_modules.push_back(std::make_unique<HouseRegisterService>(dataDir, module<AddressBookService>()));
    m_modules.push_back(std::make_unique<OwnerFilesService>(dataDir));
    m_modules.push_back(std::make_unique<DoorKeyService>(dataDir));
    m_modules.push_back(std::make_unique<HomeService>(dataDir));
    m_modules.push_back(std::make_unique<MarketingService>(dataDir));
}

OperatorServices::~OperatorServices() = default;

void OperatorServices::install(StandInServer& server)
{
    for (auto& module : m_modules)
        module->install(server);
}

}
