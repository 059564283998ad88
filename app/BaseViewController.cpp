/*
 * Implements the common screen that the app's other screens build on. viewDidLoad paints the
 * background, installs the progress overlay on the root view and builds a hidden keyboard
 * accessory bar. viewWillAppear dresses the navigation bar, builds the left and right item views
 * from the stored titles, images and frames only when no item view exists yet, puts them on the
 * bar and subscribes to keyboard notifications. viewWillDisappear takes the items off and
 * unsubscribes. Each button, overlay and notification callback holds the screen weakly, and
 * shared_from_this needs the screen to be owned by a shared_ptr before viewDidLoad runs. The two
 * gates show dialogs tagged LoginAlertTag or BindPhoneAlertTag, and clickedButtonAtIndex
 * dispatches on that tag.
 */
#include "app/BaseViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

const ui::Color kBackgroundGrey = ui::Color::white(243.0 / 255);
// The room a two-character title has on either side in the standard 60-point item.
constexpr double kItemTitleMargin = 15;

// The road's overlay state, shown by the screen's overlay view.
class HUDOverlay : public ProgressOverlay {
public:
    // Wraps one progress view. Each override updates the base ProgressOverlay state first and then
    // mirrors the change onto the view, so the road's state and the screen agree.
    explicit HUDOverlay(std::shared_ptr<ui::ProgressHUD> view)
        : m_view(std::move(view))
    {
        // Seeds the base label from the view's current text, so reading the label before any
        // setLabelText gives what is on screen.
        ProgressOverlay::setLabelText(m_view->labelText());
    }

    void setLabelText(const std::string& text) override
    {
        ProgressOverlay::setLabelText(text);
        m_view->setLabelText(text);
    }
    void setMode(Mode mode) override
    {
        ProgressOverlay::setMode(mode);
        // Only two view modes are used: Text maps to the text mode, and every other mode maps to
        // the spinner.
        m_view->setMode(mode == Mode::Text ? ui::ProgressHUDMode::Text : ui::ProgressHUDMode::Indeterminate);
    }
    void show(bool animated) override
    {
        ProgressOverlay::show(animated);
        m_view->show(animated);
    }
    void hide(bool animated) override
    {
        ProgressOverlay::hide(animated);
        m_view->hide(animated);
    }
    void bringToFront() override
    {
        // Only the view moves and the base state is untouched. A view that is not yet in a
        // hierarchy has no parent and is left where it is.
        if (auto parent = m_view->superview())
            parent->bringSubviewToFront(m_view.get());
    }

private:
    std::shared_ptr<ui::ProgressHUD> m_view;
};

ui::Size screenSize() { return ui::Window::screenSize(); }

}

// The right slot is 60 wide and flush with the screen's right edge, for example x = 260 on a
// 320-wide screen. viewDidLoad sets it again.
BaseViewController::BaseViewController()
    : m_rectNavBarRightItem(screenSize().width - 60, 7, 60, 30)
{
}

BaseViewController::~BaseViewController()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Covers a screen destroyed without a viewWillDisappear. A token of 0 means no observer is
    // held.
    if (m_showToken)
        center.removeObserver(m_showToken);
    if (m_hideToken)
        center.removeObserver(m_hideToken);
}

void BaseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto root = view();
    auto width = screenSize().width;
    root->setBackgroundColor(kBackgroundGrey);

    // These assignments overwrite any background name or frame set before the view loaded, so
    // subclasses set their own after calling this.
    m_strNavBarBgImg = "NavNormalBgImg";
    m_rectNavBarLeftItem = ui::Rect(0, 0, 44, 44);
    m_rectNavBarRightItem = ui::Rect(width - 60, 7, 60, 30);
    setHidesBottomBarWhenPushed(true);

    setHudHidden(false);
    // Skipped when showHUDWithMessage already installed the overlay, for instance on the key
    // window.
    if (!m_hudView)
        installOverlay(root);

    m_keyboardIsVisible = false;
    m_keyboardHeight = 0;

    // The bar is full width and 44 high, and stays hidden until keyboardDidShow places it above
    // the keyboard.
    m_keyboardAccessoryView = ui::make<ui::View>(ui::Rect(0, 0, width, 44));
    m_keyboardAccessoryView->setBackgroundColor(kBackgroundGrey);
    root->addSubview(m_keyboardAccessoryView);
    m_keyboardAccessoryView->setHidden(true);
    auto hideButton = ui::Button::make(ui::Rect(width - 60, 0, 60, 44));
    hideButton->setImage(ui::Image::named("MsgKeyboardNorImg"), ui::Normal);
    hideButton->setImage(ui::Image::named("MsgKeyboardPreImg"), ui::Highlighted);
    // The capture is weak because the button belongs to the screen's own view tree; a strong
    // capture would keep the screen alive through its own views.
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    hideButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->keyboardDidHide();
    });
    m_keyboardAccessoryView->addSubview(hideButton);
}

void BaseViewController::installOverlay(const std::shared_ptr<ui::View>& host)
{
    // Runs at most once per screen, since both callers check m_hudView first. setHUD routes the
    // road's show, hide and label calls to this view through HUDOverlay.
    m_hudView = std::make_shared<ui::ProgressHUD>(host);
    host->addSubview(m_hudView);
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    m_hudView->onHidden = [weak](ui::ProgressHUD&) {
        if (auto self = weak.lock())
            self->hudWasHidden();
    };
    m_hudView->setOpacity(0.3);
    m_hudView->setLabelFont(ui::Font::boldSystemFont(12));
    m_hudView->setLabelColor(ui::Color::white(0.95));
    m_hudView->setLabelText("正在加载...");
    m_hudView->setMode(ui::ProgressHUDMode::Indeterminate);
    setHUD(std::make_shared<HUDOverlay>(m_hudView));
}

void BaseViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Paired with endLogPageView in viewWillDisappear under the same class name.
    kits::Statistics::shared().beginLogPageView(className());

    if (auto* navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setBackgroundImage(ui::Image::named(m_strNavBarBgImg));
        ui::TextAttributes title;
        title.font = ui::Font::boldSystemFont(20);
        // Only the background named "NavBgImg" gets a white title; any other name gets a grey one.
        title.color = m_strNavBarBgImg == "NavBgImg" ? ui::Color::whiteColor() : ui::Color::white(85.0 / 255);
        bar->setTitleTextAttributes(title);
    }
    // The system items are cleared on every appearance; the screen's own item views go straight
    // into the bar's content view in putItemsOnBar.
    auto& item = navigationItem();
    item.hidesBackButton = true;
    item.leftView = nullptr;
    item.rightView = nullptr;
    item.leftViews.clear();
    item.rightViews.clear();

    // Item views are built only while the slot is empty, so title or frame changes made after the
    // first build do not rebuild them.
    if (!m_viewNavBarLeftItem) {
        // A pushed screen that chose nothing for its left item still needs a way back.
        if (isAboveStackRoot() && leftItemIsUnset())
            setNavBarLeftItemAsBackArrow();
        else {
            // With nothing stored this builds an empty button whose taps only leave when
            // leftItemGoesBack, and back keys stay unclaimed.
            m_viewNavBarLeftItem = makeItemContainer(
                m_rectNavBarLeftItem, m_leftNorTitle, m_leftPreTitle, m_leftNorBg, m_leftPreBg, false);
            m_leftItemAction = leftItemIsUnset() ? LeftItemAction::None : LeftItemAction::LeftItem;
        }
    }
    if (!m_viewNavBarRightItem)
        m_viewNavBarRightItem = makeItemContainer(
            m_rectNavBarRightItem, m_rightNorTitle, m_rightPreTitle, m_rightNorBg, m_rightPreBg, true);
    // Without a navigation controller the items are built but never shown.
    putItemsOnBar();

    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(true);

    auto& center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    // The check avoids a second observer when viewWillAppear runs twice without a disappear in
    // between.
    if (!m_showToken)
        m_showToken = center.addObserver(ui::Keyboard::DidShowNotification, [weak](const foundation::Notification& n) {
            if (auto self = weak.lock())
                self->keyboardDidShow(n);
        });
    if (!m_hideToken)
        m_hideToken = center.addObserver(ui::Keyboard::WillHideNotification, [weak](const foundation::Notification&) {
            if (auto self = weak.lock())
                self->keyboardDidHide();
        });
}

void BaseViewController::giveWayTo(std::shared_ptr<ui::ViewController> page, bool animated)
{
    auto* navigation = navigationController();
    // Does nothing without a navigation stack or a page.
    if (!navigation || !page)
        return;
    // One change of the stack: this page goes as the other comes, with the appearance calls of a push.
    auto keep = shared_from_this();
    auto stack = navigation->viewControllers();
    std::erase(stack, keep);
    stack.push_back(std::move(page));
    navigation->setViewControllers(std::move(stack), animated);
}

bool BaseViewController::isAboveStackRoot() const
{
    auto* navigation = navigationController();
    if (!navigation)
        return false;
    auto& stack = navigation->viewControllers();
    // A stack of [root, this] gives true. A stack of [this] alone, or one with this as its root,
    // gives false.
    return stack.size() > 1 && stack.front().get() != this;
}

bool BaseViewController::leftItemIsUnset() const
{
    return m_leftNorTitle.empty() && m_leftPreTitle.empty() && m_leftNorBg.empty() && m_leftPreBg.empty();
}

void BaseViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    kits::Statistics::shared().endLogPageView(className());
    removeItemsFromBar();
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (m_showToken)
        center.removeObserver(m_showToken);
    if (m_hideToken)
        center.removeObserver(m_hideToken);
    // Zeroed so that the next viewWillAppear subscribes again.
    m_showToken = m_hideToken = 0;
    // Off screen the keyboard's going is no longer heard, so the bar must not wait for it.
    m_keyboardIsVisible = false;
    m_keyboardHeight = 0;
    if (m_keyboardAccessoryView)
        m_keyboardAccessoryView->setHidden(true);
}

std::shared_ptr<ui::View> BaseViewController::makeItemContainer(const ui::Rect& frame, const std::string& normalTitle,
    const std::string& pressedTitle, const std::string& normalBg, const std::string& pressedBg, bool right)
{
    auto place = frame;
    // The button fills the frame, and the container carries the frame's position on the bar.
    auto button = ui::Button::make(ui::Rect(0, 0, frame.width(), frame.height()));
    button->setTitle(normalTitle, ui::Normal);
    button->setTitle(pressedTitle, ui::Highlighted);
    // Background images are used only when both names are given; a single name is ignored.
    bool hasImages = !normalBg.empty() && !pressedBg.empty();
    // A longer title on the right widens its item to the left, keeping the margin at the screen's edge.
    if (right && !hasImages && !normalTitle.empty()) {
        // Worked example: a title measuring 48 points needs 48 + 2·15 = 78, which is more than 60,
        // so a slot at x = 260 with width 60 becomes x = 242 with width 78, and maxX stays 320.
        double width = std::ceil(button->titleLabel()->sizeThatFits({}).width) + 2 * kItemTitleMargin;
        if (width > place.width()) {
            place = ui::Rect(place.maxX() - width, place.y(), width, place.height());
            button->setFrame(ui::Rect(0, 0, width, place.height()));
        }
    }
    auto container = ui::make<ui::View>(place);
    if (hasImages) {
        button->setBackgroundImage(ui::Image::named(normalBg), ui::Normal);
        button->setBackgroundImage(ui::Image::named(pressedBg), ui::Highlighted);
    }
    // A right item with no background name at all gets the grey title. One with a single name
    // keeps the button's default colour.
    if (right && normalBg.empty() && pressedBg.empty())
        button->setTitleColor(ui::Color::white(87.0 / 255), ui::Normal);
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    // right is captured so that one lambda serves both sides.
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, right](ui::Control&) {
        auto self = weak.lock();
        if (!self)
            return;
        if (right)
            self->navBarRightItemClick();
        else
            self->navBarLeftItemClick();
    });
    container->addSubview(button);
    return container;
}

void BaseViewController::putItemsOnBar()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto content = navigation->navigationBar()->contentView();
    for (auto& item : { m_viewNavBarLeftItem, m_viewNavBarRightItem }) {
        if (item)
            content->addSubview(item);
    }
}

void BaseViewController::removeItemsFromBar()
{
    // Mirrors putItemsOnBar, so the bar does not keep this screen's items for the next screen.
    for (auto& item : { m_viewNavBarLeftItem, m_viewNavBarRightItem }) {
        if (item)
            item->removeFromSuperview();
    }
}

// Only the old container's children are removed; the container itself stays in its superview. The
// new view is not added to the bar here, so it shows from the next putItemsOnBar, which runs in
// viewWillAppear.
void BaseViewController::replaceItemView(std::shared_ptr<ui::View>& slot, std::shared_ptr<ui::View> view)
{
    if (slot) {
        auto children = slot->subviews();
        for (auto& child : children)
            child->removeFromSuperview();
    }
    slot = std::move(view);
}

void BaseViewController::setNavBarLeftItemAsBackArrow()
{
    // The back arrow is 44 by 44 at the origin and ignores m_rectNavBarLeftItem.
    auto container = ui::make<ui::View>(ui::Rect(0, 0, 44, 44));
    auto button = ui::Button::make(ui::Rect(0, 0, 44, 44));
    button->setImage(ui::Image::named("BackNorImg"), ui::Normal);
    button->setImage(ui::Image::named("BackPreImg"), ui::Highlighted);
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->navBarLeftItemBackBtnClick();
    });
    container->addSubview(button);
    replaceItemView(m_viewNavBarLeftItem, container);
    // Back keys then call navBarLeftItemBackBtnClick, which pops without checking the image name.
    m_leftItemAction = LeftItemAction::BackButton;
}

void BaseViewController::setNavBarItemLeftViewForNorImg(const std::string& normal, const std::string& pressed)
{
    // This item sits 5 points in and is 40 wide; the stored left frame is not used.
    auto container = ui::make<ui::View>(ui::Rect(5, 0, 40, 44));
    auto button = ui::Button::make(ui::Rect(0, 0, 40, 44));
    button->setImage(ui::Image::named(normal), ui::Normal);
    button->setImage(ui::Image::named(pressed), ui::Highlighted);
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->navBarLeftItemClick();
    });
    container->addSubview(button);
    replaceItemView(m_viewNavBarLeftItem, container);
    // Back keys then go through navBarLeftItemClick, which leaves only when leftItemGoesBack.
    m_leftItemAction = LeftItemAction::LeftItem;
}

void BaseViewController::setNavBarItemRightViewForNorImg(const std::string& normal, const std::string& pressed)
{
    auto width = screenSize().width;
    // This item is 60 wide at the screen's right edge, whatever m_rectNavBarRightItem holds.
    auto container = ui::make<ui::View>(ui::Rect(width - 60, 0, 60, 44));
    auto button = ui::Button::make(ui::Rect(0, 0, 60, 44));
    button->setImage(ui::Image::named(normal), ui::Normal);
    button->setImage(ui::Image::named(pressed), ui::Highlighted);
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->navBarRightItemClick();
    });
    container->addSubview(button);
    replaceItemView(m_viewNavBarRightItem, container);
}

void BaseViewController::setNavBarItemLeftView(std::shared_ptr<ui::View> view)
{
    replaceItemView(m_viewNavBarLeftItem, std::move(view));
    // A view the screen made itself claims no back keys.
    m_leftItemAction = LeftItemAction::None;
}

void BaseViewController::setNavBarItemRightView(std::shared_ptr<ui::View> view)
{
    replaceItemView(m_viewNavBarRightItem, std::move(view));
}

// Sets both sides despite the name.
void BaseViewController::setNavBarItemLeftView(std::shared_ptr<ui::View> left, std::shared_ptr<ui::View> right)
{
    setNavBarItemLeftView(std::move(left));
    setNavBarItemRightView(std::move(right));
}

void BaseViewController::setNavBarRightItemTitle(
    const std::string& title, const std::string& normalBg, const std::string& pressedBg)
{
    // These setters only store values. The same title serves the normal and pressed states, and it
    // is used when the item view is next built by viewWillAppear.
    m_rightNorTitle = m_rightPreTitle = title;
    m_rightNorBg = normalBg;
    m_rightPreBg = pressedBg;
}

void BaseViewController::setNavBarLeftItemTitle(
    const std::string& title, const std::string& normalBg, const std::string& pressedBg)
{
    m_leftNorTitle = m_leftPreTitle = title;
    m_leftNorBg = normalBg;
    m_leftPreBg = pressedBg;
}

void BaseViewController::setNavBarLeftItemTitle(
    const std::string& title, const std::string& normalBg, const std::string& pressedBg, const ui::Rect& frame)
{
    setNavBarLeftItemTitle(title, normalBg, pressedBg);
    m_rectNavBarLeftItem = frame;
}

void BaseViewController::setNavBarRightItemTitle(
    const std::string& title, const std::string& normalBg, const std::string& pressedBg, const ui::Rect& frame)
{
    setNavBarRightItemTitle(title, normalBg, pressedBg);
    m_rectNavBarRightItem = frame;
}

void BaseViewController::setNavBarFrameForLeftItem(const ui::Rect& left, const ui::Rect& right)
{
    m_rectNavBarLeftItem = left;
    m_rectNavBarRightItem = right;
}

bool BaseViewController::goBackByKey()
{
    // Returns whether the key was used; false leaves it to the window.
    switch (m_leftItemAction) {
    case LeftItemAction::BackButton:
        navBarLeftItemBackBtnClick();
        return true;
    case LeftItemAction::LeftItem:
        // A left item that leaves nothing (a logo, a title of the page's own) leaves the keys to the window.
        if (!leftItemGoesBack())
            return false;
        navBarLeftItemClick();
        return true;
    case LeftItemAction::None:
        break;
    }
    return false;
}

void BaseViewController::navBarLeftItemBackBtnClick()
{
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// Only the stored normal background name is compared. The arrow from setNavBarLeftItemAsBackArrow
// does not set it, so that arrow is handled through BackButton instead.
bool BaseViewController::leftItemGoesBack() const { return m_leftNorBg == "BackNorImg"; }

void BaseViewController::navBarLeftItemClick()
{
    if (!leftItemGoesBack())
        return;
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void BaseViewController::showHUDWithMessage(const std::string& message)
{
    // Hides any overlay already shown before the label is changed.
    HUD().hide(true);
    if (!m_hudView) {
        auto* window = ui::Window::keyWindow();
        // Before viewDidLoad there is no overlay yet, so it goes on the key window, or on the root
        // view when there is no key window.
        installOverlay(window ? window->shared_from_this() : view());
    }
    HUD().setLabelText(message);
    HUD().show(true);
}

void BaseViewController::hideHUD() { HUD().hide(true); }

void BaseViewController::keyboardDidShow(const foundation::Notification& notification)
{
    auto size = screenSize();
    m_keyboardIsVisible = true;
    auto height = notification.userInfo.find("height");
    // A notification without "height" counts as a height of 0, and the bar then sits at the bottom
    // of the window.
    m_keyboardHeight = height == notification.userInfo.end() ? 0 : foundation::valueAsDouble(height->second);
    // The bar rests on the keyboard, which rises from the bottom of the window (the screen's view may start
    // below a navigation bar).
    auto root = view();
    auto* window = root->window();
    double windowHeight = window ? window->bounds().height() : size.height;
    // Converts from window coordinates into the root view. For example, with a window height of
    // 568, a keyboard height of 216 and the root starting at y = 64, the keyboard top is 568 − 216
    // − 64 = 288, so the bar sits at y = 244.
    double keyboardTop = root->convertPointFromView({ 0, windowHeight - m_keyboardHeight }, nullptr).y;
    m_keyboardAccessoryView->setFrame(ui::Rect(0, keyboardTop - 44, size.width, 44));
    m_keyboardAccessoryView->setHidden(false);
    // Inputs are kept clear of the bar as of the keyboard.
    ui::Keyboard::setAccessoryHeight(44);
    // The height reported to subclasses includes the bar, so 216 becomes 260.
    m_keyboardHeight += 44;
    // Keeps the bar above subviews added after viewDidLoad.
    view()->bringSubviewToFront(m_keyboardAccessoryView.get());
}

void BaseViewController::keyboardDidHide()
{
    // State is reset before the early return, so the values are right even when no bar exists yet.
    m_keyboardIsVisible = false;
    m_keyboardHeight = 0;
    if (!m_keyboardAccessoryView)
        return;
    m_keyboardAccessoryView->setHidden(true);
    // Called both from WillHide and from the bar's hide button; ending editing on the key window
    // is what dismisses the keyboard on a button tap.
    if (auto* window = ui::Window::keyWindow())
        window->endEditing(true);
    view()->sendSubviewToBack(m_keyboardAccessoryView.get());
}

std::shared_ptr<ui::AlertViewDelegate> BaseViewController::alertDelegate()
{
    // An aliasing pointer: it shares the screen's ownership count while pointing at its
    // AlertViewDelegate base.
    return std::shared_ptr<ui::AlertViewDelegate>(shared_from_this(), static_cast<ui::AlertViewDelegate*>(this));
}

bool BaseViewController::isGoToLogin()
{
    // Returns true when signed in; otherwise the dialog shows and clickedButtonAtIndex handles its
    // answer.
    if (LoginConfig::Instance().userLogged())
        return true;
    auto alert = std::make_shared<ui::AlertView>("提示", "亲，您还没有登录", alertDelegate(), "继续",
        std::vector<std::string> { "登录" });
    alert->setTag(LoginAlertTag);
    alert->show();
    return false;
}

bool BaseViewController::isGoToBindPhone()
{
    auto phone = LoginConfig::Instance().getBindPhone();
    // A phone counts as bound only when it is present and not empty; an absent value and an empty
    // one both open the dialog.
    if (phone && !phone->empty())
        return true;
    auto alert = std::make_shared<ui::AlertView>("提示", "亲，您还没有绑定手机号", alertDelegate(), "取消",
        std::vector<std::string> { "去绑定" });
    alert->setTag(BindPhoneAlertTag);
    alert->show();
    return false;
}

void BaseViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Only index 1 acts, and any other index closes the dialog without effect.
    if (index != 1)
        return;
    if (alert.tag() == LoginAlertTag) {
        Common::weiXinLoginOrIphoneLogin();
    } else if (alert.tag() == BindPhoneAlertTag) {
        auto* navigation = navigationController();
        auto screen = Screens::make(Screens::shared().bindPhone, "PersonalCenterBindTelViewController");
        // The tap does nothing when the screen cannot be made or there is no navigation stack.
        if (navigation && screen)
            navigation->pushViewController(screen, true);
    }
}
