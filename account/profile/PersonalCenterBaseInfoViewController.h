#pragma once

#include "account/profile/SetMyAvatarImgDelegate.h"
#include "app/BaseViewController.h"
#include "app/Record.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// "个人资料": the signed-in resident's own page. The avatar changes by camera or album (uploaded, then
// registered with the app server); rows lead to the profile editor, the password change or the phone
// binding, the points and the address book; the last row signs out.
//
// The avatar change lives in PersonalCenterBaseInfoViewControllerAvatar.cpp.
class PersonalCenterBaseInfoViewController : public BaseViewController,
                                             public ui::ActionSheetDelegate,
                                             public media::ImagePickerControllerDelegate {
public:
    static constexpr int AvatarSheetTag = 255;
    static constexpr double JpegQuality = 0.3;

    std::string className() const override { return "PersonalCenterBaseInfoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Set by the opener before the page is pushed.
    std::weak_ptr<SetMyAvatarImgDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<SetMyAvatarImgDelegate> delegate) { m_delegate = std::move(delegate); }
    const ui::Image& myAvatarImg() const { return m_myAvatarImg; }
    void setMyAvatarImg(ui::Image image) { m_myAvatarImg = std::move(image); }
    // 0 account and password, 1 WeChat, 2 phone and SMS code; read from the sign-in record at load.
    int64_t loginType() const { return m_loginType; }

    // Actions.
    void clickHeadSel();
    void toModBaseInfo();
    void toModPassword();
    void toIntegral();
    void toAddress();
    void loginOut();

    // The avatar sheet and the picker (PersonalCenterBaseInfoViewControllerAvatar.cpp).
    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;
    // Uploads the picture under a fresh file id, then registers it as the signed-in user's avatar.
    void uploadAvatar(const ui::Image& image);

    std::shared_ptr<ui::ImageView> myAvatar() const { return m_myAvatar; }
    std::shared_ptr<ui::Button> headIcon() const { return m_headIcon; }
    std::shared_ptr<ui::Button> secRow() const { return m_secRow; }
    std::shared_ptr<ui::Label> secLabel() const { return m_secLabel; }
    std::shared_ptr<ui::ImageView> secIcon() const { return m_secIcon; }
    std::shared_ptr<ui::Label> secRightIcon() const { return m_secRightIcon; }
    std::shared_ptr<ui::Label> telLabel() const { return m_telLabel; }
    std::shared_ptr<ui::Label> telStatueLabel() const { return m_telStatueLabel; }
    std::shared_ptr<ui::View> hLine(int number) const;

private:
    std::shared_ptr<PersonalCenterBaseInfoViewController> self();
    std::shared_ptr<ui::Button> makeRow(double y, const std::string& icon, const std::string& title,
        void (PersonalCenterBaseInfoViewController::*action)());
    std::shared_ptr<ui::View> makeLine(double y);
    void showSecurityRow();
    void push(std::shared_ptr<ui::ViewController> page);
    void openPicker(media::ImagePickerController::SourceType source);
    void registerAvatar(const ui::Image& image, const std::string& fileId, size_t jpegLength);
    void didRegisterAvatar(
        const RecordList& reply, const ui::Image& image, const std::string& sentPath, const std::string& ownerId);

    std::weak_ptr<SetMyAvatarImgDelegate> m_delegate;
    ui::Image m_myAvatarImg;
    int64_t m_loginType { 0 };
    // Whether the sheet on screen offers the camera, which decides what its buttons open.
    bool m_sheetOffersCamera { false };

    std::shared_ptr<ui::ImageView> m_myAvatar;
    std::shared_ptr<ui::Button> m_headIcon;
    std::shared_ptr<ui::Button> m_secRow;
    std::shared_ptr<ui::Label> m_secLabel;
    std::shared_ptr<ui::ImageView> m_secIcon;
    std::shared_ptr<ui::Label> m_secRightIcon;
    std::shared_ptr<ui::Label> m_telLabel;
    std::shared_ptr<ui::Label> m_telStatueLabel;
    std::array<std::shared_ptr<ui::View>, 4> m_hLines;
};
