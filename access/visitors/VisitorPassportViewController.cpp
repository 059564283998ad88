/*
 * Runs the visitor pass form. viewDidLoad builds one cell per m_array entry into m_rows, which the
 * table serves directly; it then builds the header and footer and fetches the reasons. Each
 * appearance re-reads the default house and sends the user back when none is usable. Row taps open
 * number or reason sheets that store the choice on the page. The commit button checks the fields,
 * saves the pass, fills the hidden pass panel from the choices and the house, and then fetches the
 * pass picture into it. Replies reach the page only through weak pointers, so a closed page drops
 * them.
 */
#include "access/visitors/VisitorPassportViewController.h"

#include "access/visitors/VisitorPassportViewControllerTableViewCell.h"
#include "account/AccountForm.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

// Caps the measured address height and is also the height of the measuring box.
constexpr double kMaxAddressHeight { 2000 };
// Each pass line is this tall, and the address row is never shorter than this.
constexpr double kLineHeight { 24 };
// Shared by the labels and by the measurement in showPass, so the measured height matches what is
// drawn.
const ui::Font kAddressFont { ui::Font::systemFont(14) };

std::shared_ptr<ui::Label> makeLabel(ui::View& parent)
{
    auto label = ui::make<ui::Label>(ui::Rect {});
    label->setFont(kAddressFont);
    label->setTextColor(ui::Color::darkGray());
    parent.addSubview(label);
    return label;
}

}

// shared_from_this needs the page to be owned by a shared_ptr; every callback below reaches the
// page through this.
std::shared_ptr<VisitorPassportViewController> VisitorPassportViewController::self()
{
    return std::static_pointer_cast<VisitorPassportViewController>(shared_from_this());
}

void VisitorPassportViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("访客通行");
    setNavBarLeftItemAsBackArrow();

    auto page = self();
    // Cells are made once and never dequeued, so typed text stays in its cell. The row indices
    // used below assume the order name (0), count (1), days (2) and reason (3).
    for (size_t index { 0 }; index < m_array.size(); ++index) {
        auto cell = std::make_shared<VisitorPassportViewControllerTableViewCell>();
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // The page is each field's text delegate, so Return reaches textFieldShouldReturn.
        cell->loadCellData(m_array[index], std::static_pointer_cast<ui::TextFieldDelegate>(page));
        m_rows.push_back(cell);
    }

    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Header and footer must exist before they are set on the table below.
    buildHeader();
    buildFooter();
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFooter);
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(page));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(page));
    view()->addSubview(m_table);
    ui::EndEditingTapGestureRecognizer::addTo(*view());

    // Reasons are fetched once per load; the house check waits for viewWillAppear so that it runs
    // on every appearance.
    downloadReasons();
}

void VisitorPassportViewController::buildHeader()
{
    auto width = ui::Window::screenSize().width;
    m_tableHead = ui::make<ui::View>(ui::Rect { 0, 0, width, 44 });
    m_tableHead->setBackgroundColor(ui::Color::white(0.95));
    auto note = AccountForm::makeNote(ui::Rect { 15, 12, width - 30, 20 }, "填写访客信息，生成访客通行证");
    m_tableHead->addSubview(note);
    m_vHeadLine = ui::make<ui::View>(ui::Rect { 0, 43, width, 1 });
    m_vHeadLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    m_tableHead->addSubview(m_vHeadLine);
    // Hairlines of the layout are half a point.
    auto line = m_vHeadLine->frame();
    m_vHeadLine->setFrame({ line.origin.x, 44 - 0.5, line.size.width, 0.5 });
}

void VisitorPassportViewController::buildFooter()
{
    auto width = ui::Window::screenSize().width;
    // 520 is only the starting height; showPass resizes the footer to fit the pass panel.
    m_tableFooter = ui::make<ui::View>(ui::Rect { 0, 0, width, 520 });
    m_tableFooter->setBackgroundColor(ui::Color::white(0.95));
    std::weak_ptr<VisitorPassportViewController> weak = self();
    m_commitBtn = AccountForm::makePrimaryButton(ui::Rect { 15, 20, width - 30, 44 }, "生成通行证");
    m_commitBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    m_tableFooter->addSubview(m_commitBtn);

    // The pass panel stays hidden until a save succeeds, and showPass sets its final height.
    m_contextBg = ui::make<ui::View>(ui::Rect { 15, 84, width - 30, 420 });
    m_contextBg->setBackgroundColor(ui::Color::whiteColor());
    m_contextBg->setCornerRadius(6);
    m_contextBg->setHidden(true);
    m_tableFooter->addSubview(m_contextBg);

    // The inner width leaves 10 on each side inside the panel; a 375 screen gives 325.
    auto inner = width - 30 - 20;
    m_visitBgView = ui::make<ui::View>(ui::Rect { 10, 10, inner, kLineHeight });
    m_contextBg->addSubview(m_visitBgView);
    m_visitAddressLabel = makeLabel(*m_visitBgView);
    // The caption takes 10 to 80 of the address row, and the address text runs from 80 to the end.
    m_visitAddressLabel->setFrame({ 10, 0, 70, kLineHeight });
    m_visitAddressText = makeLabel(*m_visitBgView);
    m_visitAddressText->setNumberOfLines(0);
    m_visitAddressText->setFrame({ 80, 0, inner - 80, kLineHeight });
    // These labels get their frames in showPass, once their text is known.
    m_reasonLabel = makeLabel(*m_contextBg);
    m_reasonLabel->setNumberOfLines(0);
    m_validateLabel = makeLabel(*m_contextBg);
    m_visitNameLabel = makeLabel(*m_contextBg);
    m_visitTelLabel = makeLabel(*m_contextBg);
    m_userNameLabel = makeLabel(*m_contextBg);
    m_visitCountLabel = makeLabel(*m_contextBg);
    m_passTypeLabel = makeLabel(*m_contextBg);
    m_shareImg = ui::make<ui::ImageView>(ui::Rect {});
    m_shareImg->setBackgroundColor(ui::Color::whiteColor());
    m_contextBg->addSubview(m_shareImg);
    m_shareBtn = AccountForm::makePrimaryButton(ui::Rect {}, "分享");
    m_shareBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickShare();
    });
    // Nothing is prepared to share, so the button stays out of sight rather than doing nothing when pressed.
    m_shareBtn->setHidden(true);
    m_contextBg->addSubview(m_shareBtn);
}

void VisitorPassportViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    requestDefaultHouse();
}

void VisitorPassportViewController::downloadReasons()
{
    std::weak_ptr<VisitorPassportViewController> weak = self();
    getArrayFromServer(
        kModule, "downloadCrmVisitPass", std::string("GET"), {}, "visitReason",
        [weak](RecordList items) {
            auto page = weak.lock();
            if (!page)
                return;
            // A success replaces the whole reason list and clears any earlier failure, so
            // chooseReason offers the fresh list.
            page->m_reasonsFailure.reset();
            page->m_visitorReasonData.clear();
            for (auto& item : items)
                page->m_visitorReasonData.push_back(*BaseModel::fromDictionary<VisitReasonModel>(item));
            page->m_table->reloadData();
        },
        RequestFailure::toast([weak](const RequestError& error) {
            // The failure text is kept so that chooseReason can show it with a retry instead of an
            // empty sheet.
            if (auto page = weak.lock())
                page->m_reasonsFailure = failureText(error);
        }));
}

void VisitorPassportViewController::requestDefaultHouse()
{
    std::weak_ptr<VisitorPassportViewController> weak = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [weak](RecordList items) {
            auto page = weak.lock();
            if (!page)
                return;
            // Each non-empty record overwrites the last, so the final one wins; with none,
            // m_roadData keeps its earlier value, if any.
            for (auto& item : items) {
                if (!item.empty())
                    page->m_roadData = RoadData(item);
            }
            // Runs after every reply, even an empty one, so a page with no house yet still gets
            // the alert.
            page->checkHouse();
        },
        RequestFailure::toast());
}

void VisitorPassportViewController::checkHouse()
{
    // The page stays only for a house with a building id whose authen is not "0"; otherwise the
    // alert's button pops the page.
    if (m_roadData && !m_roadData->buildingId().empty() && m_roadData->authen() != "0")
        return;
    // No delegate is given; the onClick closure carries the back action instead.
    auto alert = std::make_shared<ui::AlertView>(
        "提示", kNeedsHouse, std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
    std::weak_ptr<VisitorPassportViewController> weak = self();
    alert->onClick = [weak](int) {
        auto page = weak.lock();
        if (page && page->navigationController())
            page->navigationController()->popViewController(true);
    };
    alert->show();
}

std::shared_ptr<VisitorPassportViewControllerTableViewCell> VisitorPassportViewController::row(int index) const
{
    // at() throws for an index outside the built rows.
    return m_rows.at(static_cast<size_t>(index));
}

int VisitorPassportViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_rows.size());
}

std::shared_ptr<ui::TableViewCell> VisitorPassportViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath)
{
    return row(indexPath.row);
}

double VisitorPassportViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return VisitorPassportViewControllerTableViewCell::Height;
}

void VisitorPassportViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Row 0 is typed into, so only rows 1 to 3 open a picker, and any other row does nothing.
    switch (indexPath.row) {
    case 1:
        // Visitor count from 1 to 5.
        chooseNumber(1, 5);
        break;
    case 2:
        // Valid days from 1 to 3.
        chooseNumber(2, 3);
        break;
    case 3:
        chooseReason();
        break;
    default:
        break;
    }
}

bool VisitorPassportViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void VisitorPassportViewController::chooseNumber(int rowIndex, int count)
{
    std::vector<std::string> titles;
    // The titles run from 1 to count, so button index i means i + 1; index 2 picks 3.
    for (int n { 1 }; n <= count; ++n)
        titles.push_back(std::to_string(n));
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "", titles);
    std::weak_ptr<VisitorPassportViewController> weak = self();
    // The sheet is captured weakly, so its own closure does not keep it alive.
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    sheet->onClick = [weak, weakSheet, rowIndex, count](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        // A gone page or sheet, cancel, or an index outside the number titles is ignored.
        if (!page || !shown || index == shown->cancelButtonIndex() || index < 0 || index >= count)
            return;
        long chosen = index + 1;
        // rowIndex 1 is the count; any other row is the days row.
        if (rowIndex == 1)
            page->m_visitCount = chosen;
        else
            page->m_visitDays = chosen;
        page->row(rowIndex)->setContextText(std::to_string(chosen));
    };
    sheet->showInView(view());
}

void VisitorPassportViewController::chooseReason()
{
    // Reasons that did not come are no empty choice: the picker says so and asks again in place.
    if (m_visitorReasonData.empty() && m_reasonsFailure) {
        showChoicesFailure(
            view(), *m_reasonsFailure, askingAgain(self(), &VisitorPassportViewController::downloadReasons));
        return;
    }
    // With no reasons and no failure, as while the download is still on its way, the sheet opens
    // with no reasons in it.
    std::vector<std::string> titles;
    for (auto& reason : m_visitorReasonData)
        titles.push_back(reason.reasonName);
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "", titles);
    std::weak_ptr<VisitorPassportViewController> weak = self();
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    // The sheet shows the reasons of the moment it opened; a later reload does not move its buttons.
    auto offered = m_visitorReasonData;
    sheet->onClick = [weak, weakSheet, offered](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        if (!page || !shown || index == shown->cancelButtonIndex() || index < 0
            || static_cast<size_t>(index) >= offered.size())
            return;
        // A copy of the reason is kept, so a later reload does not change what is saved.
        page->m_reason = offered[static_cast<size_t>(index)];
        page->row(3)->setContextText(page->m_reason->reasonName);
    };
    sheet->showInView(view());
}

void VisitorPassportViewController::clickCommit()
{
    // One pass per tap: a tap while the save is on its way would save a second pass.
    if (m_saving)
        return;
    // The name is read at commit time; count, days and reason were stored when they were picked.
    m_name = row(0)->getInputText();
    // All four are required; a zero count or zero days means that number was never picked, since
    // picks start at 1.
    if (m_name.empty() || !m_reason || m_visitDays == 0 || m_visitCount == 0) {
        Common::showNoticeAlertView(kIncomplete);
        return;
    }
    // The valid-until date is now plus the picked days; 2 days adds 172800 seconds, which gives
    // the day after tomorrow.
    m_maxDateString = foundation::DateFormat::format(
        foundation::Clock::now() + std::chrono::seconds { m_visitDays * 86400 }, "yyyy-MM-dd");
    // Without a house, the house fields are taken from a default RoadData.
    auto house = m_roadData.value_or(RoadData {});
    Parameters parameters {
        { "projectId", house.projectId() },
        { "ownerId", LoginConfig::Instance().userID() },
        { "houseInfoId", house.buildingId() },
        { "telephone", foundation::UserDefaults::standard().string("User_UserAccount_Key").value_or("") },
        { "visitor", m_name },
        { "availNumber", std::to_string(m_visitCount) },
        { "visitReason", m_reason->reasonId },
        { "availDate", m_maxDateString },
    };
    std::weak_ptr<VisitorPassportViewController> weak = self();
    // Set just before sending and cleared on both reply and failure, so a failed save can be
    // tapped again.
    m_saving = true;
    getStringFromServer(
        kModule, "saveCrmVisitPass", parameters,
        [weak](std::optional<std::string> answer) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_saving = false;
            // Only the exact answer "1" counts as saved; anything else, including no answer, shows
            // the kNeedsHouse notice.
            if (answer != "1") {
                Common::showNoticeAlertView(kNeedsHouse);
                return;
            }
            // The panel comes first: showPass gives the picture view the frame that the load then
            // fills.
            page->showPass();
            page->loadPassPicture();
            // The choices stay for the next visitor; the name goes, so that the same visitor is not saved twice.
            page->row(0)->input()->setText("");
        },
        RequestFailure::toast([weak](const RequestError&) {
            if (auto page = weak.lock())
                page->m_saving = false;
        }));
}

void VisitorPassportViewController::showPass()
{
    auto house = m_roadData.value_or(RoadData {});
    m_contextBg->setHidden(false);
    m_reasonLabel->setText("拜访事由:" + (m_reason ? m_reason->reasonName : std::string()));
    m_validateLabel->setText("有效期至:" + m_maxDateString);
    m_visitAddressLabel->setText("拜访地址:");
    m_visitAddressText->setText(house.address());
    auto textWidth = m_visitAddressText->frame().size.width;
    // The address is measured at the text width, capped at 2000 and raised to one line, so an
    // empty address still takes 24.
    auto height = std::min(kMaxAddressHeight,
        Common::labelDemandHeightWithText(house.address(), kAddressFont, { textWidth, kMaxAddressHeight }));
    height = std::max(height, kLineHeight);
    // The address row's height pushes every label below it down.
    m_visitBgView->setFrame({ 0, 0, m_visitBgView->frame().size.width, height });
    m_visitAddressText->setFrame({ 80, 0, textWidth, height });
    m_visitNameLabel->setText("访客姓名:" + m_name);
    m_visitTelLabel->setText("联系电话:" + house.contactTel());
    m_userNameLabel->setText("用户姓名:" + house.contactName());
    m_visitCountLabel->setText("可使用次数:" + std::to_string(m_visitCount));
    m_passTypeLabel->setText("验证码:非小区住户生成");

    auto width = m_contextBg->frame().size.width;
    // Labels stack from 6 below the address, each 24 apart; a 24-point address puts the first at
    // 30 and the last at 174, leaving y at 198.
    double y { height + 6 };
    for (auto& label : { m_visitNameLabel, m_visitTelLabel, m_userNameLabel, m_visitCountLabel, m_reasonLabel,
             m_validateLabel, m_passTypeLabel }) {
        label->setFrame({ 10, y, width - 20, kLineHeight });
        y += kLineHeight;
    }
    // Picture and button sit under the last label; with y at 198, the picture is at 206 and the
    // button at 334.
    m_shareImg->setFrame({ width / 2 - 60, y + 8, 120, 120 });
    m_shareBtn->setFrame({ width / 2 - 60, y + 136, 120, 36 });
    auto frame = m_contextBg->frame();
    m_contextBg->setFrame({ frame.origin.x, frame.origin.y, frame.size.width, y + 140 });
    auto footer = m_tableFooter->frame();
    // The footer grows to the panel's top, plus the panel's y + 140 height, plus 20 below it; with
    // y at 198 that is 84 + 198 + 160 = 442.
    m_tableFooter->setFrame({ footer.origin.x, footer.origin.y, footer.size.width, frame.origin.y + y + 160 });
    // Reassigned after resizing, so the table takes the footer's new height.
    m_table->setTableFooterView(m_tableFooter);
}

void VisitorPassportViewController::loadPassPicture()
{
    std::weak_ptr<VisitorPassportViewController> weak = self();
    getArrayFromServer(
        kModule, "crmVisitPassDetail", std::string("GET"),
        Parameters { { "ownerId", LoginConfig::Instance().userID() } }, "crmVisitPass",
        [weak](RecordList items) {
            auto page = weak.lock();
            // An empty list leaves the picture as it was.
            if (!page || items.empty())
                return;
            // Only the first record's codePath is used; a missing key passes nullopt to
            // setCorrectURL.
            auto path = items.front().find("codePath");
            auto url = Common::setCorrectURL(
                path == items.front().end() ? std::nullopt : std::optional<std::string>(path->second));
            // The image loader fetches http and https addresses only.
            page->m_shareImg->setImageURL(url, ui::Image::named("DefaultImg"));
        },
        RequestFailure::toast());
}
