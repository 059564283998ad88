/*
 * Maps each name in kScreens to an opener that builds that screen and passes it to a Ready
 * callback. Plain screens are constructed at once, and registered ones come from a maker member of
 * Screens::shared(). The rest first fetch records through ask and pass null when nothing usable
 * comes back. names lists the table in order, exists and open look names up one by one, and open
 * answers an unknown name with null.
 */
#include "boot/DemoScreens.h"

#include "account/addresses/PersonalCenterAuthenticationViewController.h"
#include "account/addresses/RoadData.h"
#include "account/addresses/SearchAddressViewController.h"
#include "account/signin/PersonalCenterCommonLoginViewController.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/RequestRoad.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "boot/ChatPreviewViewController.h"
#include "checkout/coupons/UseCouponsViewController.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "groupbuy/GrouponListViewController.h"
#include "groupbuy/coupons/MyCouponsShareViewController.h"
#include "home/questionnaires/QuestionSurveyJoinViewController.h"
#include "mall/services/ServerOrderViewController.h"
#include "orders/aftersale/RefundViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <utility>

namespace DemoScreens {

namespace {

    using Opener = void (*)(const Ready&);

    // A screen that needs nothing but itself.
    template<class Screen>
    void plain(const Ready& ready)
    {
        ready(std::make_shared<Screen>());
    }

    // A screen the foundation's makers give.
    template<Screens::Maker Screens::*maker>
    void registered(const Ready& ready)
    {
        // The template argument picks one member of Screens; a maker left empty gives null instead
        // of a call.
        auto& make = Screens::shared().*maker;
        ready(make ? make() : nullptr);
    }

    // Empty when the user defaults hold no projectId, and the requests then send it empty as it
    // is.
    std::string projectId() { return foundation::UserDefaults::standard().string("projectId").value_or(""); }

    // One request on a road of its own, kept alive until it has answered; no overlay.
    void ask(const std::string& module, const std::string& path, const RequestRoad::Verb& verb,
        const Parameters& parameters, const std::string& element, std::function<void(RecordList)> done)
    {
        // Both callbacks capture road, so the request object lives on after ask returns, until one
        // of them runs.
        auto road = std::make_shared<RequestRoad>();
        road->setHudHidden(true);
        road->getArrayFromServer(
            module, path, verb, parameters, element, [road, done](RecordList records) { done(std::move(records)); },
            RequestFailure::toast([road, done, path](const RequestError& error) {
                // The screen that could not be opened is not there to say it: the toast does, and the console
                // says which request it was.
                foundation::Log::warning("demo: " + path + " did not answer: " + error.message);
                // An empty list stands for failure, so each caller's empty case also covers a
                // request that did not answer.
                done({});
            }));
    }

    // The owner authentication of the resident's first house in the address book.
    void ownerAuthentication(const Ready& ready)
    {
        ask("rest/crmServiceInfo", "getBuildLocation", std::string("GET"),
            { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation", [ready](RecordList houses) {
                // Only the first house is used; no house, or a failed request, gives null.
                if (houses.empty()) {
                    foundation::Log::warning("demo: the resident has no house in the address book to authenticate");
                    ready(nullptr);
                    return;
                }
                auto page = std::make_shared<PersonalCenterAuthenticationViewController>();
                page->setRoadData(std::make_shared<RoadData>(houses.front()));
                ready(page);
            });
    }

    // The house search in the chosen estate. No page takes the house it hands back, so the resident is shown it.
    void houseSearch(const Ready& ready)
    {
        auto page = std::make_shared<SearchAddressViewController>();
        page->setProjectId(projectId());
        // The alert shows an empty message when the chosen record has no address key.
        page->didFinishSelectAddress = [](const Record& house) {
            auto address = house.find("address");
            Common::showNoticeAlertView("地址认证", address == house.end() ? std::string() : address->second);
        };
        ready(page);
    }

    // The join page of the estate's first questionnaire.
    void questionnaireJoin(const Ready& ready)
    {
        ask("", "sync_SyncQuestionnaire_getAllQuestionnaireListTI.do", std::string("GET"),
            { { "userId", LoginConfig::Instance().userID() }, { "projectId", projectId() } }, "questionnaire",
            [ready](RecordList questionnaires) {
                auto found = questionnaires.empty() ? questionnaires.end() : questionnaires.begin();
                // Only the first questionnaire counts, and it must carry mpqid, since setQid's
                // argument is read with at, which would throw without it.
                if (found == questionnaires.end() || !found->count("mpqid")) {
                    foundation::Log::warning("demo: the estate has no questionnaire to join");
                    ready(nullptr);
                    return;
                }
                auto page = std::make_shared<QuestionSurveyJoinViewController>();
                page->setQid(found->at("mpqid"));
                ready(page);
            });
    }

    // The older order page over the ticked lines of the local cart, or, with an empty cart, one of each of the
    // first two goods of the estate's mall.
    void submitOrder(const Ready& ready)
    {
        // Every line is ticked before the total is taken, so the price covers all of them. The
        // same open serves both the local cart and the fetched goods.
        auto open = [ready](ShopCartModel::List lines) {
            for (auto& line : lines)
                line->setIsSelected(true);
            auto page = std::make_shared<SubmitOrderViewController>();
            page->setTotalVal(ShopCartModel::calculationPrice(lines));
            page->setCartArray(std::move(lines));
            ready(page);
        };
        auto& cart = DBOperation::Instance();
        // The lines of type 0 come first, and those of type 1 follow them.
        auto lines = cart.getAllWaresOrServiceDataInCartByType(0);
        for (auto& service : cart.getAllWaresOrServiceDataInCartByType(1))
            lines.push_back(service);
        if (!lines.empty()) {
            open(std::move(lines));
            return;
        }
        // Only reached with an empty cart. If the request fails or brings no goods, open still
        // runs with no lines, and a page is handed over with an empty order.
        ask("rest/goodsModuleInfo", "getGoodsByCategoryAndSort", std::nullopt,
            { { "projectId", projectId() }, { "perSize", "10" }, { "pageNum", "1" }, { "type", "0" },
                { "searchField", "" }, { "searchType", "0" } },
            "goods", [open](RecordList goods) {
                ShopCartModel::List lines;
                for (auto& each : goods) {
                    // At most two goods become lines: with ten fetched, the loop stops after the
                    // second.
                    if (lines.size() == 2)
                        break;
                    auto line = std::make_shared<ShopCartModel>();
                    // The record is given the estate's projectId before the line reads it, so the
                    // line built from it carries that projectId.
                    each["projectId"] = projectId();
                    line->initWithDictionary(each);
                    lines.push_back(line);
                }
                open(std::move(lines));
            });
    }

    // The order here is the order names returns. openerNamed returns the first entry whose name
    // matches, and each name appears once.
    constexpr std::pair<std::string_view, Opener> kScreens[] {
        { "storeList", &registered<&Screens::storeList> },
        { "nearShop", &registered<&Screens::nearShop> },
        { "houseAgency", &registered<&Screens::houseAgency> },
        { "buildingShow", &registered<&Screens::buildingShow> },
        { "propertyBill", &registered<&Screens::propertyBill> },
        { "customerServiceCenter", &registered<&Screens::customerServiceCenter> },
        { "myVisitor", &registered<&Screens::myVisitor> },
        { "visitorPassport", &registered<&Screens::visitorPassport> },
        { "grouponList", &plain<GrouponListViewController> },
        { "couponShare", &plain<MyCouponsShareViewController> },
        { "refundSnapshot", &plain<RefundViewController> },
        { "ownerAuthentication", &ownerAuthentication },
        { "houseSearch", &houseSearch },
        { "chat", &plain<ChatPreviewViewController> },
        { "questionnaireJoin", &questionnaireJoin },
        { "serverOrder", &plain<ServerOrderViewController> },
        { "submitOrder", &submitOrder },
        { "useCoupons", &plain<UseCouponsViewController> },
        { "accountSignIn", &plain<PersonalCenterCommonLoginViewController> },
    };

    Opener openerNamed(std::string_view name)
    {
        for (auto& [each, opener] : kScreens) {
            if (each == name)
                return opener;
        }
        // Null marks an unknown name for both exists and open.
        return nullptr;
    }

}

std::vector<std::string_view> names()
{
    std::vector<std::string_view> all;
    for (auto& each : kScreens)
        all.push_back(each.first);
    return all;
}

bool exists(std::string_view name) { return openerNamed(name) != nullptr; }

void open(std::string_view name, Ready ready)
{
    // The opener may call ready before it returns, or later, once its request answers.
    if (auto opener = openerNamed(name))
        opener(ready);
    else
        ready(nullptr);
}

}
