/*
 * Builds the tab shell from the kTabs table: viewDidLoad first records each tab's selected picture
 * name, then loadTabBarViewControllers makes every page, gives its item a title, a picture and the
 * selected look, and wraps it in its own navigation stack. After that it lays a white view under
 * the bar's items, accepts every tab choice, starts the house-record probe and, for a signed-in
 * resident, the cart reload. The probe and the cart reload both go through the hidden screen from
 * baseVC(), which is made once and then reused.
 */
#include "app/MainViewController.h"

#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

namespace {

// One row of the shell: the Screens member holding the page's maker, the page name handed to
// Screens::make, the item's title and its two picture names.
struct Tab {
    Screens::Maker Screens::*maker;
    const char* page;
    const char* title;
    const char* image;
    const char* selectedImage;
};

// The row order is the tab order, and each row's index is the tag that setTabBarItemSelectedEffect
// uses to find its selected picture.
const Tab kTabs[MainViewController::TabCount] = {
    { &Screens::home, "HomeViewController", "首页", "TabBarHome", "TabBarHomeSel" },
    { &Screens::houseKeep, "HouseKeepViewController", "管家", "TabBarHouseKeepNor", "TabBarHouseKeepPre" },
    { &Screens::openDoor, "OpenDoorViewController", "开门", "TabBarOpenDoorNor", "TabBarOpenDoorPre" },
    { &Screens::doorToDoor, "DoorToDoorServiceViewController", "到家", "TabBarDoorToDoorNor", "TabBarDoorToDoorPre" },
    { &Screens::personalCenter, "PersonalCenterViewController", "我", "TabBarMe", "TabBarMeSel" },
};

}

void MainViewController::viewDidLoad()
{
    ui::TabBarController::viewDidLoad();
    // Filled before the pages are made, because setTabBarItemSelectedEffect only sets a selected
    // picture for a tag below this list's size; cleared first so that a second load does not
    // append a second set.
    m_barItemSelImgNameArray.clear();
    for (auto& tab : kTabs)
        m_barItemSelImgNameArray.emplace_back(tab.selectedImage);
    loadTabBarViewControllers();

    auto bar = tabBar();
    auto size = bar->bounds().size;
    // Before the bar is laid out its bounds can be empty, so the view is then sized from the
    // screen width and the standard bar height instead.
    if (size.width <= 0)
        size = ui::Size(ui::Window::screenSize().width, ui::TabBar::height);
    m_barBackgroundView = ui::make<ui::View>(ui::Rect(0, 0, size.width, size.height));
    m_barBackgroundView->setBackgroundColor(ui::Color::whiteColor());
    m_barBackgroundView->setUserInteractionEnabled(false);
    // Index 0 puts the view beneath the bar's items, and it takes no touches, so taps still reach
    // them.
    bar->insertSubview(m_barBackgroundView, 0);
    bar->setBarTintColor(ui::Color::whiteColor());

    shouldSelectViewController = [](ui::TabBarController&, ui::ViewController&) { return true; };
    didSelectViewController = [](ui::TabBarController&, ui::ViewController&) {};

    addressAuthen();
    // Every cart badge counts the local cart: from the first screen it holds the resident's cart on the server.
    if (LoginConfig::Instance().userLogged())
        BaseViewController::reloadCartFromServer(*baseVC());
    // Runs the order hook only when one was registered.
    if (auto& settle = Screens::shared().settleOrderSubmission)
        settle();
}

void MainViewController::loadTabBarViewControllers()
{
    std::vector<std::shared_ptr<ui::ViewController>> pages;
    for (size_t tag = 0; tag < TabCount; ++tag) {
        auto& tab = kTabs[tag];
        auto page = Screens::make(Screens::shared().*tab.maker, tab.page);
        // A subsystem that registered no page still gets its tab, so the shell keeps its shape.
        if (!page)
            page = std::make_shared<BaseViewController>();
        auto& item = page->tabBarItem();
        item.title = tab.title;
        item.image = ui::Image::named(tab.image);
        pages.push_back(std::move(page));
    }
    for (size_t tag = 0; tag < TabCount; ++tag)
        setTabBarItemSelectedEffect(pages[tag]->tabBarItem(), tag);

    std::vector<std::shared_ptr<ui::ViewController>> stacks;
    for (auto& page : pages) {
        auto navigation = std::make_shared<ui::NavigationController>(page);
        // The bar shows the items of the tabs' own screens, which are the stacks.
        navigation->tabBarItem() = page->tabBarItem();
        stacks.push_back(std::move(navigation));
    }
    setViewControllers(std::move(stacks));
    setSelectedIndex(0);
}

void MainViewController::setTabBarItemSelectedEffect(ui::TabBarItem& item, size_t tag)
{
    item.selectedTitleColor = selectedTitleColor();
    // The tab bar draws pictures in their own colours, so the selected one keeps its orange.
    if (tag < m_barItemSelImgNameArray.size())
        item.selectedImage = ui::Image::named(m_barItemSelImgNameArray[tag]);
}

std::shared_ptr<BaseViewController> MainViewController::baseVC()
{
    if (!m_baseVC)
        m_baseVC = std::make_shared<BaseViewController>();
    return m_baseVC;
}

void MainViewController::addressAuthen()
{
    auto& record = LoginConfig::Instance();
    if (!record.userLogged())
        return;
    baseVC()->getArrayFromServer(
        "rest/crmServiceInfo", "getBuildLocation", std::string("GET"), Parameters { { "userId", record.userID() } },
        "buildingLocation",
        [](RecordList houses) {
            if (!houses.empty())
                return;
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setString("authenStatus", "");
            defaults.synchronize();
        },
        RequestFailure::toast());
}
