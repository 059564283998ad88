#pragma once

#include "access/visitors/ManagementProtocol.h"
#include "access/visitors/ShareHelper.h"
#include "app/BaseViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class AlertView;
class Button;
class ImageView;
class Label;
class Switch;
class TextField;
}

// "新访客": the resident invites a visitor. The form (name, number, purpose, car, validity) asks the door-key
// service for a visitor pass and shows its QR picture; from then on the confirm button offers the pass for a
// WeChat chat or the photo album instead of asking for another. Leaving the page forgets the pass.
class NewVieitorViewController : public BaseViewController,
                                 public ManagementProtocol,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::ActionSheetDelegate {
public:
    static constexpr double kFormHeight { 280 };
    static constexpr double kPassSide { 150 };
    static constexpr double kPassTop { 380 };
    static constexpr double kSuccessAlertSeconds { 1.5 };
    static constexpr double kAlertSeconds { 3.0 };
    static constexpr const char* kShareTitle { ShareHelper::kPassTitle };
    static constexpr const char* kShareText { ShareHelper::kPassText };

    std::string className() const override { return "NewVieitorViewController"; }

    void viewDidLoad() override;

    // The purpose page's choice.
    void parameters(const std::string& purpose) override;

    // The validity buttons: the date-time page for the start, and for the end.
    void TimeBtnClick1();
    void TimeBtnClick2();
    // "确认生成并发送": checks the validity, then asks for a pass, or offers the pass made before.
    void btnClick();
    // The send sheet: "微信好友" when WeChat can be opened, and "保存到本地".
    void clickSuggestBtn();
    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    // The pass's picture full screen.
    void magnifyImage();
    // Closes the alert as its cancel button would; nothing without one.
    static void dimissAlert(const std::shared_ptr<ui::AlertView>& alert);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // State.
    bool share() const { return m_share; }
    int numClick() const { return m_numClick; }
    const std::string& startTimeStr() const { return m_startTimeStr; }
    const std::string& endTimeStr() const { return m_endTimeStr; }
    const std::string& IsdriveCar() const { return m_IsdriveCar; }
    const std::string& projectId() const { return m_projectId; }
    const std::string& keyStr() const { return m_keyStr; }
    const std::string& keyUrl() const { return m_keyUrl; }
    std::shared_ptr<ui::ImageView> keyurlView() const { return m_keyurlView; }

    // Controls.
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::TextField> nameField() const { return m_nameField; }
    std::shared_ptr<ui::TextField> numberField() const { return m_numberField; }
    std::shared_ptr<ui::Label> purposeLabel() const { return m_purposeLabel; }
    std::shared_ptr<ui::Switch> carSwitch() const { return m_carSwitch; }
    std::shared_ptr<ui::Button> startButton() const { return m_startButton; }
    std::shared_ptr<ui::Button> endButton() const { return m_endButton; }
    std::shared_ptr<ui::Button> confirmButton() const { return m_confirmButton; }

    // A time text "yyyy-MM-dd HH:mm" as whole seconds since 1970; none when it is not one.
    static std::optional<long long> secondsOf(const std::string& text);
    // The text without its first character (a whole UTF-8 character, such as the end's "至").
    static std::string withoutFirstCharacter(const std::string& text);

private:
    std::shared_ptr<NewVieitorViewController> self();
    void buildRows();
    void buildFooter();
    void pushTimePage(std::function<void(const std::string&)> selectTime);
    void requestPass();
    void didReceivePass(const std::optional<std::string>& body, const RequestError& error);
    void showPass();
    // An alert that closes itself after the seconds unless its button (if any) closed it first.
    static void showTimedAlert(
        const std::string& title, const std::string& message, const std::string& button, double seconds);

    bool m_share { false };
    // A pass asked for and not yet answered: another press would ask for a second pass.
    bool m_requesting { false };
    int m_numClick { 2 };
    std::string m_startTimeStr;
    std::string m_endTimeStr;
    std::string m_IsdriveCar { "否" };
    std::string m_projectId;
    std::string m_keyStr;
    std::string m_keyUrl;
    std::shared_ptr<ui::ImageView> m_keyurlView;

    std::array<std::shared_ptr<ui::TableViewCell>, 5> m_rows;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_footer;
    std::shared_ptr<ui::TextField> m_nameField;
    std::shared_ptr<ui::TextField> m_numberField;
    std::shared_ptr<ui::Label> m_purposeLabel;
    std::shared_ptr<ui::Switch> m_carSwitch;
    std::shared_ptr<ui::Button> m_startButton;
    std::shared_ptr<ui::Button> m_endButton;
    std::shared_ptr<ui::Button> m_confirmButton;
};
