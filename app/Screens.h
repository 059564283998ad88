#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class SurroundBusinessModel;

namespace ui {
class ViewController;
}

// The screens of other subsystems that the foundation opens. The foundation cannot name their classes
// (dependencies point down only), so each subsystem registers a maker for the screens it owns when the
// app starts; an unregistered maker gives no screen and a log line.
struct Screens {
    using Maker = std::function<std::shared_ptr<ui::ViewController>()>;
    // The notice detail page for a notice id.
    using MessageDetailMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& msgid)>;
    // The project picker, configured as its opener asks: as the window's root, and storing the choice.
    using ProjectPickerMaker = std::function<std::shared_ptr<ui::ViewController>(bool isRootVC, bool isSaveData)>;
    // A detail page for the id of what it shows.
    using DetailMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& id)>;
    // The detail page of a nearby business.
    using BusinessMaker = std::function<std::shared_ptr<ui::ViewController>(const SurroundBusinessModel&)>;
    // The shared result page: its origin (0 repair post, 1 service booking, 2 goods order, 3 payment failed,
    // 4 home-service web order), the big line and the detail line.
    using ResultMaker = std::function<std::shared_ptr<ui::ViewController>(
        int eFromViewID, const std::string& resultTitle, const std::string& resultDesc)>;

    // The sign-in roots: the WeChat sign-in page and the personal centre, whose signed-out view is the
    // phone sign-in. The personal centre is also tab 4 of the tab shell.
    Maker weChatLogin;
    Maker personalCenter;
    // The phone-binding page.
    Maker bindPhone;

    // The other tab roots of the tab shell, in tab order.
    Maker home;
    Maker houseKeep;
    Maker openDoor;
    Maker doorToDoor;

    // What start-up and push messages open.
    MessageDetailMaker messageDetail;
    ProjectPickerMaker projectPicker;
    // The neighbourhood search picker, configured like the project picker; the phone binding's skip opens it.
    ProjectPickerMaker neighbourhoodPicker;

    // The detail pages that the favourites open: goods (limit-buy goods too) by goods id, a group-buy by its id.
    DetailMaker waresDetail;
    DetailMaker grouponDetail;

    // What the home page's tiles and banners open in the mall and the neighbourhood.
    Maker goodsList;
    Maker limitBuy;
    Maker fleaMarketList;
    Maker surroundBusiness;
    BusinessMaker businessDetail;

    // The shared result page, for pages below the checkout that show it.
    ResultMaker commitResult;

    static Screens& shared();
    // Runs a maker, logging when it is missing.
    static std::shared_ptr<ui::ViewController> make(const Maker& maker, const std::string& name);
    template<class... Args>
    static std::shared_ptr<ui::ViewController> make(
        const std::function<std::shared_ptr<ui::ViewController>(Args...)>& maker, const std::string& name,
        std::type_identity_t<Args>... args)
    {
        if (!maker) {
            missing(name);
            return nullptr;
        }
        return maker(args...);
    }

private:
    static void missing(const std::string& name);
};
