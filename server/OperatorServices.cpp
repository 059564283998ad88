#include "server/OperatorServices.h"

#include "server/AddressBookService.h"
#include "server/AfterSaleService.h"
#include "server/Books.h"
#include "server/BusinessService.h"
#include "server/CartService.h"
#include "server/ChargeRecordService.h"
#include "server/CouponService.h"
#include "server/DoorKeyService.h"
#include "server/FavouritesService.h"
#include "server/FleaMarketService.h"
#include "server/GoodsService.h"
#include "server/GroupBuyService.h"
#include "server/HomeService.h"
#include "server/HomeServicesService.h"
#include "server/HouseRegisterService.h"
#include "server/HouseService.h"
#include "server/MarketingService.h"
#include "server/OperatorWebPagesService.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "server/OwnerFilesService.h"
#include "server/OwnerProfileService.h"
#include "server/ParcelService.h"
#include "server/PlatformNotices.h"
#include "server/QuestionnaireService.h"
#include "server/RegionService.h"
#include "server/RepairService.h"
#include "server/ServiceBookingService.h"
#include "server/SignInService.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/SuggestionService.h"
#include "server/VisitorService.h"
#include "server/WeChatPayService.h"
#include "server/WebCashierService.h"

namespace operatorstub {

// The modules are built here, but no handler is installed until install() is called.
OperatorServices::OperatorServices(const std::filesystem::path& dataDir)
    : m_dataDir(dataDir)
{
    build();
}

OperatorServices::~OperatorServices() { drop(m_modules); }

// Each pop_back destroys the last module, so every module is destroyed while the ones it refers to
// still exist; the order is not left to the vector's destructor.
void OperatorServices::drop(Modules& modules)
{
    // The later modules hold the earlier ones: they go first.
    while (!modules.empty())
        modules.pop_back();
}

// module<T>() throws std::logic_error when T has not been pushed yet, so each module must come
// after every module it names; for example, HouseRegisterService has to follow AddressBookService.
void OperatorServices::build()
{
    const auto& dataDir = m_dataDir;
    // Each service area adds its module here.
    m_modules.push_back(std::make_unique<SignInService>(dataDir));
    m_modules.push_back(std::make_unique<SmsGatewayService>());
    m_modules.push_back(std::make_unique<FavouritesService>(dataDir));
    m_modules.push_back(std::make_unique<SuggestionService>(dataDir));
    m_modules.push_back(std::make_unique<RegionService>(dataDir));
    m_modules.push_back(std::make_unique<OwnerProfileService>(dataDir));
    m_modules.push_back(std::make_unique<AddressBookService>(dataDir));
    m_modules.push_back(std::make_unique<HouseRegisterService>(dataDir, module<AddressBookService>()));
    m_modules.push_back(std::make_unique<OwnerFilesService>(dataDir));
    // SignInService is pushed first, before the profile and file modules exist, so it gets them
    // through this setter rather than its constructor.
    module<SignInService>().setProfiles(module<OwnerProfileService>(), module<OwnerFilesService>());
    m_modules.push_back(std::make_unique<DoorKeyService>(dataDir));
    module<DoorKeyService>().setHouses(module<AddressBookService>());
    m_modules.push_back(std::make_unique<VisitorService>(dataDir, module<DoorKeyService>()));
    m_modules.push_back(std::make_unique<HomeService>(dataDir));
    m_modules.push_back(std::make_unique<BusinessService>(dataDir, module<HomeService>()));
    m_modules.push_back(std::make_unique<HouseService>(dataDir));
    module<HouseService>().setRegisteredPhotos(module<SuggestionService>());
    m_modules.push_back(std::make_unique<MarketingService>(dataDir));
    m_modules.push_back(std::make_unique<WeChatPayService>(dataDir));
    m_modules.push_back(std::make_unique<WebCashierService>(dataDir));
    m_modules.push_back(std::make_unique<PlatformNotices>(module<WeChatPayService>()));
    m_modules.push_back(std::make_unique<HomeServicesService>(dataDir));
    m_modules.push_back(
        std::make_unique<OrderService>(dataDir, module<WeChatPayService>(), module<HomeServicesService>()));
    // OrderService takes HomeServicesService in its constructor, so the link back from
    // HomeServicesService to OrderService and its books is set afterwards.
    module<HomeServicesService>().setBooks(module<OrderService>().books());
    module<HomeServicesService>().setOrders(module<OrderService>());
    m_modules.push_back(std::make_unique<OrderDetailService>(module<OrderService>(), module<SuggestionService>()));
    m_modules.push_back(std::make_unique<AfterSaleService>(dataDir, module<OrderService>()));
    m_modules.push_back(
        std::make_unique<ServiceBookingService>(dataDir, module<OrderService>(), module<HomeServicesService>()));
    m_modules.push_back(std::make_unique<GoodsService>(dataDir, module<FavouritesService>()));
    m_modules.push_back(
        std::make_unique<GroupBuyService>(dataDir, module<FavouritesService>(), module<OrderService>()));
    m_modules.push_back(std::make_unique<CartService>(dataDir, module<GoodsService>()));
    m_modules.push_back(std::make_unique<OrderSubmitService>(dataDir, module<OrderService>(), module<GoodsService>()));
    m_modules.push_back(std::make_unique<CouponService>(dataDir, module<GoodsService>(), module<GroupBuyService>()));
    // CouponService needs GoodsService and GroupBuyService, so it comes after the services that
    // use coupons; each of those gets it through a setter here.
    module<CouponService>().setHomeServices(module<HomeServicesService>());
    module<CartService>().setResidents(module<SignInService>());
    module<OrderSubmitService>().setCoupons(module<CouponService>());
    module<OrderService>().setCoupons(module<CouponService>());
    module<ServiceBookingService>().setCoupons(module<CouponService>());
    module<MarketingService>().setCoupons(module<CouponService>());
    m_modules.push_back(std::make_unique<ParcelService>(dataDir));
    m_modules.push_back(std::make_unique<QuestionnaireService>(dataDir));
    m_modules.push_back(std::make_unique<ChargeRecordService>(dataDir));
    module<ChargeRecordService>().setBooks(module<OrderService>().books());
    m_modules.push_back(std::make_unique<OperatorWebPagesService>(dataDir, module<ChargeRecordService>()));
    module<OperatorWebPagesService>().setBooks(module<OrderService>().books());
    module<OperatorWebPagesService>().holdTradesAt(module<WebCashierService>());
    m_modules.push_back(
        std::make_unique<RepairService>(dataDir, module<SuggestionService>(), module<AddressBookService>()));
    m_modules.push_back(std::make_unique<StoreService>(dataDir));
    module<StoreService>().setOrders(module<OrderService>());
    m_modules.push_back(std::make_unique<FleaMarketService>(dataDir, module<SuggestionService>()));
    // One register of residents, which sign-in adds to: every service that serves residents asks it, so that a
    // resident registered by sign-in is served as a seeded one.
    auto& residents = module<SignInService>();
    module<SuggestionService>().setResidents(residents);
    module<OwnerProfileService>().setResidents(residents);
    module<OwnerFilesService>().setResidents(residents);
    module<FavouritesService>().setResidents(residents);
    module<BusinessService>().setResidents(residents);
    module<MarketingService>().setResidents(residents);
}

void OperatorServices::install(StandInServer& server)
{
    // Modules install in build order.
    for (auto& module : m_modules)
        module->install(server);
    // The handlers that read their request's body, not only its parameters: the WeChat Pay documents, the merchant's
    // WeChat notice and the door controllers' logs.
    for (auto* path : { "pay/unifiedorder", WeChatPayService::kWalletPaidPath, Books::kWeChatNotifyPath,
             DoorKeyService::kSaveLogPath })
        server.keepBodiesOf(path);
}

// The shared_ptr<void> hides the module type from the caller, while the deleter still calls
// drop(), so the reverse order of destruction holds wherever the last copy is released.
std::shared_ptr<void> OperatorServices::rebuild()
{
    auto retired = std::shared_ptr<Modules>(new Modules(std::move(m_modules)), [](Modules* modules) {
        drop(*modules);
        delete modules;
    });
    // After the move, m_modules is in a valid but unspecified state; clearing it makes sure
    // build() starts from an empty list.
    m_modules.clear();
    build();
    return retired;
}

void OperatorServices::stopServing(StandInServer& server)
{
    // The server is stopped first. Only then are the payment notices stopped.
    server.stop();
    // The payment platforms tell through the server, which may go before the modules do.
    module<PlatformNotices>().stopWatching();
}

// The callbacks keep `this` and `server` by reference, so both must outlive every call the server
// makes to them; `configure` and `replayed` are copied into the callbacks.
void OperatorServices::rebuildOn(StandInServer& server, std::function<void(OperatorServices&)> configure,
    std::function<void(OperatorServices&)> replayed)
{
    server.setRebuild(
        [this, &server, configure] {
            auto retired = rebuild();
            // Configuration runs before install(), so handlers are installed only on modules that
            // are already configured.
            if (configure)
                configure(*this);
            install(server);
            // The old set goes back to the server, and it is destroyed when the server drops its
            // last copy.
            return retired;
        },
        [this, replayed] {
            // An empty `replayed` makes this callback do nothing.
            if (replayed)
                replayed(*this);
        });
}

}
