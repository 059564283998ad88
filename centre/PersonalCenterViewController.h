#pragma once

#include "account/profile/SetMyAvatarImgDelegate.h"
#include "account/signin/SmsCountDown.h"
#include "account/signin/SmsVerificationCode.h"
#include "app/BaseViewController.h"
#include "app/Record.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RoadData;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// Tab "我" of the tab shell, and the sign-in root when WeChat is not installed. While nobody is signed in
// (the app delegate's user list is empty) it is the phone sign-in: a number, an SMS code the page draws and
// sends, the agreement box. Signed in it is the personal centre: a header with the avatar, the name and the
// authenticated projects, and a menu of the resident's cart, orders, coupons, posts and the about page.
//
// The sign-in lives in PersonalCenterViewControllerSignIn.cpp, the personal centre in
// PersonalCenterViewControllerMenu.cpp.
class PersonalCenterViewController : public BaseViewController,
                                     public SetMyAvatarImgDelegate,
                                     public ui::TextFieldDelegate,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    using Action = void (PersonalCenterViewController::*)();
    struct MenuRow {
        std::string icon;
        std::string title;
        Action action;
    };

    std::string className() const override { return "PersonalCenterViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Shows the sign-in view or the personal centre, as the delegate's user list says.
    void initView();
    bool isSignedIn() const;

    // ---- Sign-in (PersonalCenterViewControllerSignIn.cpp) ----

    // The code button: checks the number, then draws and sends a code.
    void startTiming();
    // The sign-in button: agreement, code, then the sign-in request and the first-sign-in probe.
    void LoginBtnClick();
    void checkBoxClick();
    // Pushes the agreement page.
    void userProtocolButton();
    bool textFieldShouldReturn(ui::TextField&) override;
    // The phone field takes a mobile number's 11 digits at most; deleting is always allowed.
    bool shouldChangeCharactersInRange(
        ui::TextField&, size_t location, size_t length, const std::string& replacement) override;
    void resignCurrentResponder();

    void sendRandom();
    // Six digits from the system's secure random source, written without leading zeros.
    static std::string getRandom();
    void idCodePaint();
    void stopTiming();
    // The typed code signs in the number: the code last sent to that number, or the test account's code
    // for the test account's number.
    bool codeMatches(const std::string& typed, const std::string& phone) const;
    // The sign-in request, registerOwnerByOpenid.
    void getDataFromServer();
    void initBasicDataInfo() { getDataFromServer(); }
    // The first-sign-in probe, isPhoneFirstLogin.
    void isPhoneLogin();

    std::shared_ptr<ui::View> loginView() const { return m_loginView; }
    std::shared_ptr<ui::TextField> loginUserName() const { return m_loginUserName; }
    std::shared_ptr<ui::TextField> code() const { return m_code; }
    std::shared_ptr<ui::Button> btnIdCode() const { return m_btnIdCode; }
    std::shared_ptr<ui::Button> checkBox() const { return m_checkBox; }
    std::shared_ptr<ui::Button> protocolButton() const { return m_userProtocolButton; }
    std::shared_ptr<ui::Button> loginButton() const { return m_loginButton; }
    // The expected code and the number it proves.
    const SmsVerificationCode& randString() const { return m_randString; }
    // Whole seconds since 1 January 2001, UTC, when the server accepted the last code for sending.
    int64_t idCodeTime() const { return m_countDown.time(); }
    std::shared_ptr<foundation::Timer> idCodeTimer() const { return m_countDown.timer(); }

    // ---- Personal centre (PersonalCenterViewControllerMenu.cpp) ----

    // The signed-in menu in three sections, and the signed-out one.
    static const std::vector<std::vector<MenuRow>>& array();
    static const std::vector<std::vector<MenuRow>>& unLoginarray();

    // Fetches the houses and addresses, then writes the header text.
    void getAddressInfo();
    void displayAuthAddress();
    // The houses did not come: the header names the resident and says the failure while none ever came.
    void housesFailed(const std::string& failure);
    // The profile page hands back a newly uploaded avatar; it is shown instead of the stored address.
    void setMyAvatarImg(const ui::Image& image) override;

    void toCart();
    void toCommodityOrder();
    void toServiceOrder();
    void toExpressOrder();
    void toMyPropertyBill();
    // The menu row of the bill orders: the usage event, then the bill page.
    void toMyPropertyBillFromMenu();
    void toMyCoupon();
    void toFleaMarket();
    void toMyFavorite();
    void toAbout();
    void toIntegral();
    void toMyPostRepairView();
    void toAuthentication();
    void toMyGroupon();
    void toGrouponOrder();
    void loginClick();
    void clickHeadSel();

    // The module-entry log: tells the server which property module the resident opened.
    void saveHvrLoginLog(const std::string& moduleId);

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::View> userInfoView() const { return m_userInfoView; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::View> tableHead() const { return m_tableHead; }
    std::shared_ptr<ui::ImageView> headIcon() const { return m_headIcon; }
    std::shared_ptr<ui::Label> userName() const { return m_userName; }
    const std::optional<ui::Image>& myAvatar() const { return m_myAvatar; }
    const std::vector<std::shared_ptr<RoadData>>& roadList() const { return m_roadList; }

private:
    std::shared_ptr<PersonalCenterViewController> self();
    void buildLoginView();
    void buildUserInfoView();
    void didReceiveSignIn(const RecordList& users);
    void loadAvatar(const std::optional<std::string>& address);
    const std::vector<std::vector<MenuRow>>& currentMenu() const;
    void push(std::shared_ptr<ui::ViewController> page, bool animated = true);

    // Sign-in.
    std::shared_ptr<ui::View> m_loginView;
    std::shared_ptr<ui::TextField> m_loginUserName;
    std::shared_ptr<ui::TextField> m_code;
    std::shared_ptr<ui::Button> m_btnIdCode;
    std::shared_ptr<ui::Button> m_checkBox;
    std::shared_ptr<ui::Button> m_userProtocolButton;
    std::shared_ptr<ui::Button> m_loginButton;
    SmsVerificationCode m_randString;
    SmsCountDown m_countDown;

    // Personal centre.
    std::shared_ptr<ui::View> m_userInfoView;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::ImageView> m_headIcon;
    std::shared_ptr<ui::Label> m_userName;
    std::optional<ui::Image> m_myAvatar;
    std::vector<std::shared_ptr<RoadData>> m_roadList;
    // Whether the houses ever came; until they do, a failed fetch is what the header says.
    bool m_roadListLoaded { false };
    // Counts avatar loads, so that an older load finishing late does not replace a newer picture.
    uint64_t m_avatarGeneration { 0 };
    // Who the module-entry log names: read once when the page loads.
    std::string m_logUserId;
    std::string m_logProjectId;
};
