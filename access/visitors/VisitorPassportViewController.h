/*
 * Declares the visitor pass page: a form table of four rows built from m_array, each row a
 * VisitorPassportViewControllerTableViewCell, with header and footer views and the labels and
 * buttons that the private helpers build. The controller is its table's data source and delegate
 * and also the text field delegate, so row counts, cells, heights, taps and the return key all
 * come back to it. What the resident has chosen is held in the state fields and read through the
 * public getters, and the layout getters expose the views.
 */
#pragma once

#include "access/visitors/VisitReasonModel.h"
#include "account/addresses/RoadData.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
}

// Every form row is a cell of this type; m_rows holds them and row() returns one by index.
class VisitorPassportViewControllerTableViewCell;

// "访客通行": a visitor pass of the app server for the resident's default house. The resident names the
// visitor and picks the uses (1 to 5), the days (1 to 3) and the reason; the page saves the pass, shows its
// data and loads its picture. Every appearance asks for the default house again and sends a resident without
// a usable one away.
class VisitorPassportViewController : public BaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::TextFieldDelegate {
public:
    // The server module path, in the same form as the "rest/userInfo" module that ModuleEntryLog
    // passes to getOrignStringFromServer.
    static constexpr const char* kModule { "rest/crmVisitPassInfo" };
    // A prompt asking the resident to set a default address and have it verified.
    static constexpr const char* kNeedsHouse { "请设置默认地址并进行认证" };
    // A prompt asking for the visitor's name and a choice of uses, days and reason, the same four
    // things the rows of m_array ask for.
    static constexpr const char* kIncomplete { "请输入拜访者的姓名，并选择可用次数，有效天数和拜访事由" };

    std::string className() const override { return "VisitorPassportViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void clickCommit();
    // The share button's action: the page prepares no picture to share, so it does nothing (the button is hidden).
    void clickShare() { }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // The cell's loadCellData takes a weak pointer to a text field delegate and sets it on its
    // input, so an input row can report its return key here without the cell owning this
    // controller.
    bool textFieldShouldReturn(ui::TextField& field) override;

    // State.
    const std::vector<std::vector<std::string>>& array() const { return m_array; }
    const std::vector<VisitReasonModel>& visitorReasonData() const { return m_visitorReasonData; }
    const std::string& name() const { return m_name; }
    long visitCount() const { return m_visitCount; }
    long visitDays() const { return m_visitDays; }
    const std::optional<VisitReasonModel>& reason() const { return m_reason; }
    const std::string& maxDateString() const { return m_maxDateString; }
    const std::optional<RoadData>& roadData() const { return m_roadData; }

    // Layout parts.
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::View> tableHead() const { return m_tableHead; }
    std::shared_ptr<ui::View> tableFooter() const { return m_tableFooter; }
    std::shared_ptr<ui::View> vHeadLine() const { return m_vHeadLine; }
    std::shared_ptr<ui::Label> reasonLabel() const { return m_reasonLabel; }
    std::shared_ptr<ui::Label> validateLabel() const { return m_validateLabel; }
    std::shared_ptr<ui::Label> visitAddressLabel() const { return m_visitAddressLabel; }
    std::shared_ptr<ui::Label> visitAddressText() const { return m_visitAddressText; }
    std::shared_ptr<ui::Label> visitNameLabel() const { return m_visitNameLabel; }
    std::shared_ptr<ui::Label> visitTelLabel() const { return m_visitTelLabel; }
    std::shared_ptr<ui::Label> userNameLabel() const { return m_userNameLabel; }
    std::shared_ptr<ui::Label> visitCountLabel() const { return m_visitCountLabel; }
    std::shared_ptr<ui::Label> passTypeLabel() const { return m_passTypeLabel; }
    std::shared_ptr<ui::View> visitBgView() const { return m_visitBgView; }
    std::shared_ptr<ui::ImageView> shareImg() const { return m_shareImg; }
    std::shared_ptr<ui::View> contextBg() const { return m_contextBg; }
    std::shared_ptr<ui::Button> shareBtn() const { return m_shareBtn; }
    std::shared_ptr<ui::Button> commitBtn() const { return m_commitBtn; }

private:
    // A shared pointer to this controller, from which weak pointers such as the delegate that
    // loadCellData takes can be made.
    std::shared_ptr<VisitorPassportViewController> self();
    void buildHeader();
    void buildFooter();
    void downloadReasons();
    void requestDefaultHouse();
    void checkHouse();
    void chooseNumber(int row, int count);
    void chooseReason();
    void showPass();
    void loadPassPicture();
    std::shared_ptr<VisitorPassportViewControllerTableViewCell> row(int index) const;

    // One entry per form row, passed to loadCellData: one text makes an input row, as for the
    // visitor's name in row 0; two make a row with a title and a grey hint beside an arrow, so row
    // 2 shows "有效天数" and its hint "点击选择    （1-3天）" until another text replaces the hint.
    std::vector<std::vector<std::string>> m_array {
        { "访客姓名" },
        { "可用次数", "点击选择" },
        { "有效天数", "点击选择    （1-3天）" },
        { "拜访事由", "点击选择" },
    };
    // The visit reasons to choose from, one VisitReasonModel each.
    std::vector<VisitReasonModel> m_visitorReasonData;
    // Why the reasons did not come, until they do.
    std::optional<std::string> m_reasonsFailure;
    std::string m_name;
    // Zero at start, below the ranges the form offers (1 to 5 uses, 1 to 3 days).
    long m_visitCount { 0 };
    long m_visitDays { 0 };
    bool m_saving { false };
    // Holds no value until a reason has been set.
    std::optional<VisitReasonModel> m_reason;
    std::string m_maxDateString;
    std::optional<RoadData> m_roadData;

    std::vector<std::shared_ptr<VisitorPassportViewControllerTableViewCell>> m_rows;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::View> m_vHeadLine;
    std::shared_ptr<ui::Label> m_reasonLabel;
    std::shared_ptr<ui::Label> m_validateLabel;
    std::shared_ptr<ui::Label> m_visitAddressLabel;
    std::shared_ptr<ui::Label> m_visitAddressText;
    std::shared_ptr<ui::Label> m_visitNameLabel;
    std::shared_ptr<ui::Label> m_visitTelLabel;
    std::shared_ptr<ui::Label> m_userNameLabel;
    std::shared_ptr<ui::Label> m_visitCountLabel;
    std::shared_ptr<ui::Label> m_passTypeLabel;
    std::shared_ptr<ui::View> m_visitBgView;
    std::shared_ptr<ui::ImageView> m_shareImg;
    std::shared_ptr<ui::View> m_contextBg;
    std::shared_ptr<ui::Button> m_shareBtn;
    std::shared_ptr<ui::Button> m_commitBtn;
};
