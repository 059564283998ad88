#pragma once

#include "app/RequestRoad.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShopCartModel;

namespace ui {
class Button;
class Image;
class ProgressHUD;
}

// The screen every screen of the app derives from: a grey background, a navigation bar dressed with a
// background image and custom item views with tap hooks, the progress overlay of the request road,
// page statistics, a keyboard accessory bar, and the sign-in and phone-binding gates.
class BaseViewController : public ui::ViewController, public RequestRoad, public ui::AlertViewDelegate {
public:
    BaseViewController();
    ~BaseViewController() override;

    std::string className() const override { return "BaseViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Navigation-bar items. A screen pushed above the root of its stack that sets no left item of its own
    // (no view, title or background image) gets the back arrow when it first appears; to show no way back
    // it sets an empty left view.
    void setNavBarLeftItemAsBackArrow();
    void setNavBarItemLeftViewForNorImg(const std::string& normal, const std::string& pressed);
    void setNavBarItemRightViewForNorImg(const std::string& normal, const std::string& pressed);
    void setNavBarItemLeftView(std::shared_ptr<ui::View> view);
    void setNavBarItemRightView(std::shared_ptr<ui::View> view);
    void setNavBarItemLeftView(std::shared_ptr<ui::View> left, std::shared_ptr<ui::View> right);
    void setNavBarRightItemTitle(const std::string& title, const std::string& normalBg, const std::string& pressedBg);
    void setNavBarLeftItemTitle(const std::string& title, const std::string& normalBg, const std::string& pressedBg);
    void setNavBarLeftItemTitle(
        const std::string& title, const std::string& normalBg, const std::string& pressedBg, const ui::Rect& frame);
    void setNavBarRightItemTitle(
        const std::string& title, const std::string& normalBg, const std::string& pressedBg, const ui::Rect& frame);
    void setNavBarBgImgName(const std::string& name) { setStrNavBarBgImg(name); }
    void setNavBarFrameForLeftItem(const ui::Rect& left, const ui::Rect& right);

    // The back keys do what the left item's tap does when that tap goes back; a screen without a left button
    // of its own, or whose left item goes nowhere, leaves them to the window.
    bool goBackByKey() override;

    // Puts the page on top of this one's navigation stack in this one's place: going back from it returns past
    // this page. The one way a page leaves its stack for another; a page merely covered (by a page pushed over
    // it, another tab, a presented page) stays where it is, to come back to.
    void giveWayTo(std::shared_ptr<ui::ViewController> page, bool animated);

    // Tap hooks.
    virtual void navBarLeftItemBackBtnClick();
    virtual void navBarLeftItemClick();
    virtual void navBarRightItemClick() { }
    // Whether a tap on the left item (navBarLeftItemClick) leaves the page: only the back arrow's picture does
    // here; a page that overrides the tap with a way back of its own says so.
    virtual bool leftItemGoesBack() const;

    // Overlay.
    void showHUDWithMessage(const std::string& message);
    void hideHUD();
    virtual void hudWasHidden() { }

    // Keyboard.
    virtual void keyboardDidShow(const foundation::Notification& notification);
    virtual void keyboardDidHide();
    bool keyboardIsVisible() const { return m_keyboardIsVisible; }
    double keyboardHeight() const { return m_keyboardHeight; }
    std::shared_ptr<ui::View> keyboardAccessoryView() const { return m_keyboardAccessoryView; }

    // Gates: YES when signed in / when a phone is bound; otherwise they show their dialog and answer NO.
    bool isGoToLogin();
    bool isGoToBindPhone();
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // Properties.
    const std::string& strNavBarBgImg() const { return m_strNavBarBgImg; }
    void setStrNavBarBgImg(const std::string& name) { m_strNavBarBgImg = name; }
    const std::string& strNavBarLeftItemNorTitle() const { return m_leftNorTitle; }
    void setStrNavBarLeftItemNorTitle(const std::string& t) { m_leftNorTitle = t; }
    const std::string& strNavBarLeftItemPreTitle() const { return m_leftPreTitle; }
    void setStrNavBarLeftItemPreTitle(const std::string& t) { m_leftPreTitle = t; }
    const std::string& strNavBarRightItemNorTitle() const { return m_rightNorTitle; }
    void setStrNavBarRightItemNorTitle(const std::string& t) { m_rightNorTitle = t; }
    const std::string& strNavBarRightItemPreTitle() const { return m_rightPreTitle; }
    void setStrNavBarRightItemPreTitle(const std::string& t) { m_rightPreTitle = t; }
    const std::string& strNavBarLeftItemNorBgImg() const { return m_leftNorBg; }
    void setStrNavBarLeftItemNorBgImg(const std::string& n) { m_leftNorBg = n; }
    const std::string& strNavBarLeftItemPreBgImg() const { return m_leftPreBg; }
    void setStrNavBarLeftItemPreBgImg(const std::string& n) { m_leftPreBg = n; }
    const std::string& strNavBarRightItemNorBgImg() const { return m_rightNorBg; }
    void setStrNavBarRightItemNorBgImg(const std::string& n) { m_rightNorBg = n; }
    const std::string& strNavBarRightItemPreBgImg() const { return m_rightPreBg; }
    void setStrNavBarRightItemPreBgImg(const std::string& n) { m_rightPreBg = n; }
    std::shared_ptr<ui::View> viewNavBarLeftItem() const { return m_viewNavBarLeftItem; }
    std::shared_ptr<ui::View> viewNavBarRightItem() const { return m_viewNavBarRightItem; }
    ui::Rect rectNavBarLeftItem() const { return m_rectNavBarLeftItem; }
    void setRectNavBarLeftItem(const ui::Rect& r) { m_rectNavBarLeftItem = r; }
    ui::Rect rectNavBarRightItem() const { return m_rectNavBarRightItem; }
    void setRectNavBarRightItem(const ui::Rect& r) { m_rectNavBarRightItem = r; }
    std::shared_ptr<ui::ProgressHUD> hudView() const { return m_hudView; }

    // Photo upload
    // (BaseViewControllerUpload.cpp)

    using UploadSuccess = std::function<void(const std::string&)>;
    using UploadFailure = RequestFailure;

    // The file server's upload servlet, where every picture goes.
    static std::string uploadServletURL();
    // A fresh file or record id: a UUID in lower case.
    static std::string newFileId();
    // Sends the picture as JPEG (quality 0.3) with its description in headers to the upload servlet, whatever
    // url and path hold. Success gets the answer's text; an answer with a status outside 200-299 is a failure,
    // as is no answer at all. The overlay ("正在上传...") hides 0.5 s after the exchange ends.
    void uploadImageWithUrl(const std::string& url, const std::string& path, const std::string& fileid,
        const ui::Image& image, UploadSuccess success, UploadFailure failure);
    // Tells the app server that the file belongs to the record. Success only on the reply "1"; any other reply
    // goes to the failure callback, so that a chain of uploads does not stop without a word.
    void uploadImgPathToServer(const std::string& module, const std::string& path, const std::string& recordId,
        const std::string& fileId, UploadSuccess success, UploadFailure failure);

    // Cart sync
    // (BaseViewControllerCartSync.cpp)

    // Sends the line changed last to the server's cart. A refusal shows a toast, rebuilds the local cart
    // from the server and runs only the refusal callback, when given; a failed request rebuilds, then runs the
    // failure callback. A line has one count under way at a time: counts set before it is answered wait, and only
    // the newest is sent then, its outcome running the callbacks of every change it stands for, in order.
    void updateCartInfoToServerSuccess(
        std::function<void(const std::string&)> success, Failure failure, std::function<void()> refused = {});
    // Tells the server that the line is gone (quantity "0" in the current project); the outcome is only logged.
    // For lines that already left the cart another way (ordered), where nobody waits on the removal. The removal
    // is kept in the local store until the server takes it ("1"), and sent again before the next fill of the cart
    // from the server, so that a lost one does not bring the line back; a later count of the line the server
    // takes drops it.
    void deleteCartInfoToServerByShopCartModel(const std::shared_ptr<ShopCartModel>& line);
    // Sends the signed-in resident's kept removals again; then() runs once each has answered or failed, at once
    // when none is kept. Every fill of the local cart from the server comes after it.
    static void sendKeptCartRemovals(std::function<void()> then);
    // What a fill of the cart notes as it asks the server, and the lines of its reply without those whose removal
    // is still kept or was taken only after that fill was asked for (its reply may predate the removal).
    static uint64_t cartFillTicket();
    static std::vector<std::shared_ptr<ShopCartModel>> withoutRemovedLines(
        std::vector<std::shared_ptr<ShopCartModel>> lines, uint64_t ticket);
    // Asks the server to remove the line the resident is deleting, before it leaves the local cart:
    // done(true) once the server took the removal ("1"); done(false) once a failure (the road's toast) or a
    // refusal ("删除失败，请稍后重试") was said, the line being still in the server's cart.
    void removeCartLineOnServer(const std::shared_ptr<ShopCartModel>& line, std::function<void(bool taken)> done);
    // Replaces the local lines with the server's cart (DBOperation::replaceCartDataFromServer), after the kept
    // removals were sent again.
    void downLoadCartInfoFromServerForException();
    // The same through any request road, for code that is no screen; done(replaced) runs once the reply is in or
    // the request failed.
    static void reloadCartFromServer(RequestRoad& road, std::function<void(bool replaced)> done = {});

    // Tags of the two gate dialogs.
    static constexpr int LoginAlertTag = 1;
    static constexpr int BindPhoneAlertTag = 2;

protected:
    std::shared_ptr<void> lifeline() override { return shared_from_this(); }

private:
    // The request that removes the line from the server's cart; none without a line or a chosen project.
    static std::optional<Parameters> cartRemovalParameters(const std::shared_ptr<ShopCartModel>& line);
    // The fill itself, through the road.
    static void fillCartFromServer(RequestRoad& road, std::function<void(bool replaced)> done);
    std::shared_ptr<ui::View> makeItemContainer(const ui::Rect& frame, const std::string& normalTitle,
        const std::string& pressedTitle, const std::string& normalBg, const std::string& pressedBg, bool right);
    void installOverlay(const std::shared_ptr<ui::View>& host);
    void replaceItemView(std::shared_ptr<ui::View>& slot, std::shared_ptr<ui::View> view);
    // Pushed onto a navigation stack above its root screen.
    bool isAboveStackRoot() const;
    // No title and no background image was given for the default left button.
    bool leftItemIsUnset() const;
    void putItemsOnBar();
    void removeItemsFromBar();
    std::shared_ptr<ui::AlertViewDelegate> alertDelegate();

    std::string m_strNavBarBgImg { "NavNormalBgImg" };
    std::string m_leftNorTitle, m_leftPreTitle, m_rightNorTitle, m_rightPreTitle;
    std::string m_leftNorBg, m_leftPreBg, m_rightNorBg, m_rightPreBg;
    std::shared_ptr<ui::View> m_viewNavBarLeftItem;
    // Which tap hook the left item's button calls; None for a view the screen made itself.
    enum class LeftItemAction { None, BackButton, LeftItem };
    LeftItemAction m_leftItemAction { LeftItemAction::None };
    std::shared_ptr<ui::View> m_viewNavBarRightItem;
    ui::Rect m_rectNavBarLeftItem { 0, 0, 44, 44 };
    ui::Rect m_rectNavBarRightItem;
    std::shared_ptr<ui::ProgressHUD> m_hudView;
    bool m_keyboardIsVisible { false };
    double m_keyboardHeight { 0 };
    std::shared_ptr<ui::View> m_keyboardAccessoryView;
    foundation::NotificationCenter::Token m_showToken { 0 };
    foundation::NotificationCenter::Token m_hideToken { 0 };
};
