/*
 * Runs the visitor invitation form as a fixed five-row table with a footer holding the confirm
 * button. viewDidLoad seeds the validity as now until one day later, then builds the rows and
 * footer before the table that serves them. The first confirm checks the times and sends the form
 * to the door-key client; a successful reply stores the pass address, sets m_share and shows the
 * QR picture, after which each confirm opens a share sheet instead. The purpose and time pages
 * report back through parameters and the time callbacks.
 */
#include "access/visitors/NewVieitorViewController.h"

#include "access/DoorKeyClient.h"
#include "access/visitors/ShareHelper.h"
#include "access/visitors/TapQRcodeViewController.h"
#include "access/visitors/TimeViewController.h"
#include "access/visitors/VisitorAimViewController.h"
#include "access/visitors/VisitorPassReply.h"
#include "app/Common.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

// The same pattern formats the default times and parses them back in secondsOf; a time text in any
// other layout does not parse, and the order check is then skipped.
constexpr const char* kTimePattern { "yyyy-MM-dd HH:mm" };
constexpr const char* kEndPrefix { "至" };
// Indexed in step with m_rows: 0 name, 1 number, 2 purpose, 3 car, 4 validity. The heights add up
// to 280, matching kFormHeight.
constexpr std::array<const char*, 5> kRowTitles { "姓名", "来访人数", "来访目的", "是否驾车", "有效时间" };
constexpr std::array<double, 5> kRowHeights { 50, 50, 50, 50, 80 };

foundation::Clock::Duration seconds(double value)
{
    // Turns fractional seconds such as 1.5 into the clock's duration, truncated to its tick.
    return std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(value));
}

std::string timeText(foundation::Clock::TimePoint when) { return foundation::DateFormat::format(when, kTimePattern); }

}

// Needs the page to be owned by a shared_ptr already; otherwise shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<NewVieitorViewController> NewVieitorViewController::self()
{
    return std::static_pointer_cast<NewVieitorViewController>(shared_from_this());
}

std::optional<long long> NewVieitorViewController::secondsOf(const std::string& text)
{
    auto when = foundation::DateFormat::parse(text, kTimePattern);
    if (!when)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(when->time_since_epoch()).count();
}

// Steps past the first byte and then every UTF-8 continuation byte (top bits 10). For a text
// starting with 至, a three-byte character, bytes 1 and 2 are continuation bytes, so length stops
// at 3 and the time text after it is returned. Empty text comes back as is.
std::string NewVieitorViewController::withoutFirstCharacter(const std::string& text)
{
    if (text.empty())
        return text;
    size_t length { 1 };
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(length);
}

void NewVieitorViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("新访客");
    setNavBarLeftItemAsBackArrow();

    // Defaults: start now, end exactly 86400 seconds (one day) later, the end prefixed with 至 just
    // as TimeBtnClick2 stores it.
    auto now = foundation::Clock::now();
    m_startTimeStr = timeText(now);
    m_endTimeStr = kEndPrefix + timeText(now + std::chrono::seconds { 86400 });
    m_share = false;

    // The time strings must exist before buildRows, which uses them as button titles, and the rows
    // and footer before the table, whose data source returns them.
    buildRows();
    buildFooter();
    auto bounds = view()->bounds();
    m_tableView = ui::make<ui::TableView>(ui::Rect { 0, 0, bounds.size.width, bounds.size.height });
    // Scrolling is off: the 280 points of rows plus the footer of screen height less 280 add up to
    // the screen's height.
    m_tableView->setScrollEnabled(false);
    m_tableView->setBackgroundColor(ui::Color::whiteColor());
    auto page = self();
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(page));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(page));
    view()->addSubview(m_tableView);
}

void NewVieitorViewController::buildRows()
{
    auto width = ui::Window::screenSize().width;
    std::weak_ptr<NewVieitorViewController> weak = self();
    // The cells are made once and served from m_rows, never dequeued, so the fields keep their
    // text across reloads.
    for (size_t row { 0 }; row < m_rows.size(); ++row) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "NewVisitorRow");
        cell->setFrame({ 0, 0, width, kRowHeights[row] });
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->textLabel()->setText(kRowTitles[row]);
        m_rows[row] = cell;
    }

    // Fields sit 20 points from the right edge, 100 wide: with a 375-point width, from 255 to 355.
    auto makeField = [width](bool numbers) {
        auto field = ui::make<ui::TextField>(ui::Rect { width - 20 - 100, 0, 100, 50 });
        field->setTextAlignment(ui::TextAlignment::Right);
        field->setPlaceholder("请输入");
        if (numbers)
            field->setKeyboardType(ui::KeyboardType::NumberPad);
        return field;
    };
    m_nameField = makeField(false);
    m_rows[0]->contentView()->addSubview(m_nameField);
    m_numberField = makeField(true);
    m_rows[1]->contentView()->addSubview(m_numberField);

    m_rows[2]->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    m_purposeLabel = ui::make<ui::Label>(ui::Rect { width - 30 - 100, 0, 100, 50 });
    m_purposeLabel->setTextColor(ui::Color::black());
    m_purposeLabel->setTextAlignment(ui::TextAlignment::Right);
    m_rows[2]->contentView()->addSubview(m_purposeLabel);

    m_carSwitch = ui::make<ui::Switch>(ui::Rect { width - 70, 10, 70, 30 });
    m_carSwitch->setOn(false);
    // Starts as "否" to match the switch being off; the action keeps it in step as "是" or "否".
    m_IsdriveCar = "否";
    m_carSwitch->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control& control) {
        if (auto page = weak.lock())
            page->m_IsdriveCar = static_cast<ui::Switch&>(control).isOn() ? "是" : "否";
    });
    m_rows[3]->contentView()->addSubview(m_carSwitch);

    m_rows[4]->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    auto makeTimeButton = [](const ui::Rect& frame, const std::string& title) {
        auto button = ui::make<ui::Button>(frame);
        button->setTitle(title);
        button->setTitleColor(ui::Color::black());
        return button;
    };
    // Start on the row's first 40 points, end below it at 40; the end button is wider, 195 against
    // 180, and its title carries the 至 prefix.
    m_startButton = makeTimeButton({ width - 20 - 180, 0, 180, 40 }, m_startTimeStr);
    m_startButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->TimeBtnClick1();
    });
    m_endButton = makeTimeButton({ width - 20 - 195, 40, 195, 40 }, m_endTimeStr);
    m_endButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->TimeBtnClick2();
    });
    m_rows[4]->contentView()->addSubview(m_startButton);
    m_rows[4]->contentView()->addSubview(m_endButton);
}

void NewVieitorViewController::buildFooter()
{
    auto screen = ui::Window::screenSize();
    // Fills the screen below the 280-point form: a 667-point screen gives a 387-point footer, the
    // same value heightForFooterInSection returns.
    m_footer = ui::make<ui::View>(ui::Rect { 0, 0, screen.width, screen.height - kFormHeight });
    m_footer->setBackgroundColor(ui::Color::white(0.95));
    m_confirmButton = ui::make<ui::Button>(ui::Rect { screen.width / 2 - 100, 30, 200, 50 });
    m_confirmButton->setBackgroundColor(ui::Color::orange());
    m_confirmButton->setTitle("确认生成并发送");
    m_confirmButton->setTitleColor(ui::Color::whiteColor());
    m_confirmButton->setCornerRadius(28);
    std::weak_ptr<NewVieitorViewController> weak = self();
    m_confirmButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->btnClick();
    });
    m_footer->addSubview(m_confirmButton);
}

int NewVieitorViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(m_rows.size()); }

std::shared_ptr<ui::TableViewCell> NewVieitorViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath)
{
    return m_rows.at(static_cast<size_t>(indexPath.row));
}

double NewVieitorViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    return kRowHeights.at(static_cast<size_t>(indexPath.row));
}

std::shared_ptr<ui::View> NewVieitorViewController::viewForFooterInSection(ui::TableView&, int) { return m_footer; }

double NewVieitorViewController::heightForFooterInSection(ui::TableView&, int)
{
    return ui::Window::screenSize().height - kFormHeight;
}

void NewVieitorViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Row 2 closes the keyboard and opens the purpose page with this page as its
    // ManagementProtocol delegate, whose choice comes back through parameters. Row 4 opens the
    // time page with no callback; only the start and end buttons pass one.
    switch (indexPath.row) {
    case 2: {
        view()->endEditing(true);
        auto aim = std::make_shared<VisitorAimViewController>();
        aim->setDelegate(std::static_pointer_cast<ManagementProtocol>(self()));
        if (auto* navigation = navigationController())
            navigation->pushViewController(aim, true);
        break;
    }
    case 4:
        pushTimePage(nullptr);
        break;
    default:
        break;
    }
}

void NewVieitorViewController::parameters(const std::string& purpose)
{
    // A choice arriving before viewDidLoad built the label is ignored.
    if (m_purposeLabel)
        m_purposeLabel->setText(purpose);
}

void NewVieitorViewController::pushTimePage(std::function<void(const std::string&)> selectTime)
{
    auto page = std::make_shared<TimeViewController>();
    page->setSelectTime(std::move(selectTime));
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}

void NewVieitorViewController::TimeBtnClick1()
{
    std::weak_ptr<NewVieitorViewController> weak = self();
    // The weak page keeps the time page from holding this one alive; the start keeps the picked
    // text without a prefix.
    pushTimePage([weak](const std::string& time) {
        auto page = weak.lock();
        if (!page)
            return;
        page->m_startButton->setTitle(time);
        page->m_startTimeStr = time;
    });
}

void NewVieitorViewController::TimeBtnClick2()
{
    std::weak_ptr<NewVieitorViewController> weak = self();
    pushTimePage([weak](const std::string& time) {
        auto page = weak.lock();
        if (!page)
            return;
        // The end is stored with the 至 prefix and shown as stored, the form that btnClick strips
        // before comparing.
        page->m_endTimeStr = kEndPrefix + time;
        page->m_endButton->setTitle(page->m_endTimeStr);
    });
}

void NewVieitorViewController::btnClick()
{
    // Counted on every press, including ones the time check then rejects.
    kits::Statistics::shared().event("visitor_send");
    auto start = secondsOf(m_startTimeStr);
    auto end = secondsOf(withoutFirstCharacter(m_endTimeStr));
    // Runs only when both times parse, and equal times pass. Start 10:00 with end 09:30 on the
    // same day gives end below start, so the toast shows and nothing is sent.
    if (start && end && *end < *start) {
        Common::showBottomToast("有效时间的结束时间不能早于开始时间");
        return;
    }
    // Once a pass exists no new request is made; the share sheet is offered instead, with
    // m_numClick 1 when WeChat's URL scheme can be opened and 2 otherwise.
    if (m_share) {
        if (ui::Application::shared().canOpenURL("weixin://")) {
            kits::Statistics::shared().event("visitor_wechat");
            m_numClick = 1;
        } else {
            m_numClick = 2;
        }
        clickSuggestBtn();
        return;
    }
    requestPass();
}

void NewVieitorViewController::requestPass()
{
    // A press while a request is pending is dropped; didReceivePass clears the flag before looking
    // at the reply, so after a failure the form can be sent again.
    if (m_requesting)
        return;
    m_requesting = true;
    m_projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    DoorKeyClient::VisitorPassForm form;
    form.projectId = m_projectId;
    form.visitorName = m_nameField->text();
    form.total = m_numberField->text();
    form.target = m_purposeLabel->text();
    form.driveCar = m_IsdriveCar;
    form.startTime = m_startTimeStr;
    form.endTime = m_endTimeStr;
    std::weak_ptr<NewVieitorViewController> weak = self();
    DoorKeyClient::requestVisitorPass(form, [weak](const std::optional<std::string>& body, const RequestError& error) {
        if (auto page = weak.lock())
            page->didReceivePass(body, error);
    });
}

void NewVieitorViewController::didReceivePass(const std::optional<std::string>& body, const RequestError& error)
{
    m_requesting = false;
    if (!body) {
        // No body: an alert without a title whose 确定 button closes it, or it closes by itself
        // after kAlertSeconds (3 s).
        showTimedAlert("", failureText(error, "网络无连接！"), "确定", kAlertSeconds);
        return;
    }
    auto reply = VisitorPassReply::parse(*body);
    // The pass's key and address open the estate's door: only the outcome is logged.
    foundation::Log::info("visitor pass: " + reply.code.value_or("no code"));
    // Three outcomes: success keeps the pass; a refusal with subCode kPassLimitReached says the
    // resident's limit is reached, any other refusal a general failure; anything else an
    // invitation failure.
    if (reply.isSuccess()) {
        m_share = true;
        m_keyStr = reply.key.value_or("");
        m_keyUrl = reply.keyUrl.value_or("");
        // No button, so it only closes after kSuccessAlertSeconds (1.5 s).
        showTimedAlert("提示", "邀请访客成功!", "", kSuccessAlertSeconds);
        showPass();
    } else if (reply.isRefused()) {
        showTimedAlert("提示",
            reply.subCode == VisitorPassReply::kPassLimitReached ? "业主申请访客二维码已达最大次数!"
                                                                 : "业主申请访客二维码失败!",
            "", kAlertSeconds);
    } else {
        showTimedAlert("提示", "业主邀请访客失败!", "", kAlertSeconds);
    }
}

void NewVieitorViewController::showPass()
{
    auto width = ui::Window::screenSize().width;
    // A kPassSide square centred across the screen at kPassTop: with a 375-point width its left
    // edge is at 112.5.
    m_keyurlView = ui::make<ui::ImageView>(ui::Rect { width / 2 - kPassSide / 2, kPassTop, kPassSide, kPassSide });
    m_keyurlView->setBackgroundColor(ui::Color::whiteColor());
    m_keyurlView->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    std::weak_ptr<NewVieitorViewController> weak = self();
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock())
            page->magnifyImage();
    };
    m_keyurlView->addGestureRecognizer(tap);
    view()->addSubview(m_keyurlView);
    // The image loader fetches http and https addresses only; any other leaves the square white.
    m_keyurlView->setImageURL(m_keyUrl);
}

void NewVieitorViewController::magnifyImage()
{
    auto page = std::make_shared<TapQRcodeViewController>();
    page->setUrlStr(m_keyUrl);
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}

void NewVieitorViewController::clickSuggestBtn()
{
    std::vector<std::string> buttons;
    // The WeChat choice is offered only when btnClick found WeChat could be opened.
    if (m_numClick == 1)
        buttons = { "微信好友", "保存到本地" };
    else
        buttons = { "保存到本地" };
    // No title, with 取消 as cancel; the choice comes back to clickedButtonAtIndex on this page.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(self()), "取消", "", buttons);
    sheet->showInView(view());
}

void NewVieitorViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Matched by title, since the position of 保存到本地 depends on whether 微信好友 was offered.
    auto title = sheet.buttonTitleAtIndex(index);
    if (title == "微信好友") {
        ShareHelper::shareWithTitle(kShareTitle, kShareText, m_keyUrl, self());
    } else if (title == "保存到本地") {
        // Before the picture has come there is nothing to save; the album says so and nothing is shown.
        auto picture = m_keyurlView ? m_keyurlView->image() : ui::Image {};
        media::PhotoAlbum::save(picture, [](const std::optional<std::string>& error) {
            if (!error)
                Common::showBottomToast("已保存到本地相册");
        });
    }
}

void NewVieitorViewController::dimissAlert(const std::shared_ptr<ui::AlertView>& alert)
{
    // Nothing to do when the alert was released or is no longer shown, as when its button was
    // pressed before the timer fired.
    if (!alert || !alert->isVisible())
        return;
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
}

void NewVieitorViewController::showTimedAlert(
    const std::string& title, const std::string& message, const std::string& button, double after)
{
    auto alert = std::make_shared<ui::AlertView>(
        title, message, std::weak_ptr<ui::AlertViewDelegate> {}, button, std::vector<std::string> {});
    alert->show();
    std::weak_ptr<ui::AlertView> weakAlert = alert;
    // The timer keeps only a weak reference, so it neither holds the alert alive nor acts on one
    // already gone.
    foundation::RunLoop::main().scheduleTimer(
        seconds(after), false, [weakAlert](foundation::Timer&) { dimissAlert(weakAlert.lock()); });
}
