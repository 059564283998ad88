/*
 * Runs the booking form for one home service: it builds a remark header, a footer of contact card,
 * time choice, money rows, photo slots and submit button, and a date picker overlay. Submitting
 * goes clickCommit, toCheckCommit, toCommitDetail, then sendKept, which sends the parameters held
 * in m_kept. An answer "<id>#<number>" leads to toCommitImg, which sends photos one at a time,
 * then photosSent, and for pay-first services toPay or payOk and PaymentKeeper. m_submitting
 * blocks a second run while one is under way, m_resumable marks an order whose photos must be
 * resumed, and a kept booking locks every form control. Callbacks hold weak pointers, so a page
 * that is gone is never touched.
 */
#include "mall/services/ServiceOrderViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PaymentKeeper.h"
#include "app/PhotoSending.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>

namespace {

using Source = media::ImagePickerController::SourceType;

// Toast for an answer that names no order, or for the literal "error" answer.
constexpr const char* kSubmitFailed = "订单提交失败";
// The action sheet titles double as the keys its onClick compares against, so a title and its
// dispatch must stay equal.
constexpr const char* kTakePhoto = "拍照";
constexpr const char* kFromAlbum = "从相册中选取";
// Height of each time row and money row; the footer's fixed offsets below are built from it.
constexpr double kRowHeight { 44 };
// Space left below the submit button when the footer height is computed, here and in showKept.
constexpr double kFootBottomMargin { 20 };

// Cents to the price text used in the coupon and total labels and in the "totalMoney" parameter.
std::string yuan(int64_t cents) { return ShopCartModel::priceText(cents); }

// Counts UTF-16 code units of UTF-8 text: continuation bytes (10xxxxxx) are skipped, and a lead
// byte of 0xF0 or above starts a four-byte character that needs a surrogate pair, so it counts 2.
// "é" (C3 A9) counts 1, and a four-byte emoji counts 2. The result feeds the 200-unit remark limit
// in toCheckCommit.
size_t utf16Length(const std::string& utf8)
{
    size_t length { 0 };
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            length += c >= 0xF0 ? 2 : 1;
    }
    return length;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

}

// Needs the controller to be owned by a shared_ptr, or shared_from_this throws. buildHead calls it
// from viewDidLoad, so the page must be held that way before its view loads.
std::shared_ptr<ServiceOrderViewController> ServiceOrderViewController::self()
{
    return std::static_pointer_cast<ServiceOrderViewController>(shared_from_this());
}

// Decides whether the money rows are shown and whether paying follows the photos in photosSent.
bool ServiceOrderViewController::isPayFirst() const { return m_serviceDetail.payService == kPayFirst; }

// A negative parsed price counts as 0. This value caps every discount, so a total never exceeds
// its price.
int64_t ServiceOrderViewController::priceCents() const
{
    return std::max<int64_t>(0, ShopCartModel::priceCents(m_serviceDetail.servicePrice));
}

// Order matters: head, foot and picker must exist before the header and footer are set and before
// getDefaultUser and freshDiscount write their labels. showKept runs last so that it can lock the
// controls just built.
void ServiceOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("立即预约");
    setNavBarLeftItemAsBackArrow();
    m_table = ui::make<ui::TableView>(view()->bounds());
    view()->addSubview(m_table);
    buildHead();
    buildFoot();
    buildDatePicker();
    m_remarkTextHeight = kRemarkMinHeight;
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFoot);
    m_dateAppoint->setSelected(true);
    // Starts the slots with no photos shown, so every slot opens the picker.
    m_photos.clear();
    m_photoSlots.show(m_photos);

    ui::EndEditingTapGestureRecognizer::addTo(*view());
    m_datePickView->setHidden(true);
    getDefaultUser();
    freshDiscount();

    // A booking of this service whose answer never came (the form was left, or the app ended) is taken up and
    // shown, whatever the form would hold now: the next submission sends it again under its key, so a booking it
    // made is answered as made, never made twice.
    auto service = m_serviceDetail.serviceId.value_or("");
    // An empty service id matches no kept booking, so a form without a service never takes one up.
    m_kept.takeUp(
        [&service](const PendingSubOrder& kept) { return !service.empty() && kept.param("gmId") == service; });
    showKept();
}

// Each control the resident could change is disabled while a booking is kept. The note is shown
// only while the keeper is confirming.
void ServiceOrderViewController::showKept()
{
    bool kept = m_kept.isKept();
    for (auto& control : { m_contactButton, m_dateImm, m_dateAppoint, m_datePickSwitchBtn, m_couponButton })
        control->setEnabled(!kept);
    m_remarks->setEditable(!kept);
    m_keptNote->setHidden(!m_kept.isConfirming());
    // The note sits above the submit button, which moves down to make room for it.
    auto width = m_tableFoot->frame().width();
    // Example: for a pay-first service m_commitTop is 407. With the note shown the button sits at
    // 437 and the footer is 437 + 44 + 20 = 501 tall.
    double noteRoom = m_keptNote->isHidden() ? 0 : 30;
    m_keptNote->setFrame(ui::Rect(15, m_commitTop - 10, width - 30, 24));
    m_commitButton->setFrame(ui::Rect(15, m_commitTop + noteRoom, width - 30, 44));
    m_tableFoot->setFrame(ui::Rect(0, 0, width, m_commitButton->frame().maxY() + kFootBottomMargin));
    m_table->setTableFooterView(m_tableFoot);
    // The kept branch replaced the price label with the price sent, so the current one is put back
    // here.
    if (!kept) {
        // The form is the resident's again, holding what it last showed.
        m_servicePriceLabel->setText(m_serviceDetail.servicePrice.value_or(""));
        freshDiscount();
        return;
    }
    // What was sent, as it was sent; the form holds it too, so that a refusal leaves it as the resident last saw it.
    m_remarks->resignFirstResponder();
    m_datePickView->setHidden(true);
    // An empty sent remark shows the grey hint again, which remarkText treats as no remark.
    auto remark = m_kept.param("remark");
    m_remarks->setText(remark.empty() ? kRemarkHint : remark);
    m_remarks->setTextColor(remark.empty() ? ui::Color::rgb255(180, 180, 180) : ui::Color::rgb255(57, 57, 57));
    m_contactFailed = false;
    m_contactNameLabel->setText(m_kept.param("receiver"));
    m_contactTelLabel->setText(m_kept.param("linkNumber"));
    m_contactAddrLabel->setText(m_kept.param("receiveAddress"));
    auto time = m_kept.param("reserveTime");
    // The time text kImmediate, set by clickImm, is how an immediate booking is told from a booked
    // time; appointmentType uses 1 and 2 as clickImm and clickAppoint do.
    bool immediate = time == kImmediate;
    m_dateImm->setSelected(immediate);
    m_dateAppoint->setSelected(!immediate);
    m_datePickSwitchBtn->setHidden(immediate);
    m_serviceDetail.appointmentType = immediate ? 1 : 2;
    m_dateLabel->setText(time);
    auto price = m_kept.param("price");
    // The discount is worked back from what was sent. Example: price "100.00" (10000) and
    // totalMoney "80.00" (8000) give 2000, clamped to the range 0 to the current price.
    auto priceSent = price.empty() ? priceCents() : ShopCartModel::priceCents(price);
    auto totalSent = ShopCartModel::priceCents(m_kept.param("totalMoney"));
    m_couponIds = m_kept.param("couponsId");
    m_discountCents = std::clamp<int64_t>(priceSent - totalSent, 0, priceCents());
    m_servicePriceLabel->setText(price);
    m_couponLabel->setText("-￥" + yuan(std::max<int64_t>(priceSent - totalSent, 0)));
    m_totalPrice->setText("￥" + yuan(totalSent));
}

// The null checks cover layout passes before viewDidLoad has built the table and picker. The
// picker stays pinned to the bottom 260 points.
void ServiceOrderViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
    if (m_datePickView) {
        auto bounds = view()->bounds();
        m_datePickView->setFrame(ui::Rect(0, bounds.height() - 260, bounds.width(), 260));
    }
}

// The header starts at the minimum remark height. The text view shows the hint in grey as a
// placeholder, and with this page as its delegate the hint is cleared when editing begins.
void ServiceOrderViewController::buildHead()
{
    auto width = ui::Window::screenSize().width;
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kRemarkMinHeight));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    m_remarks = ui::make<ui::TextView>(ui::Rect(10, 0, width - 20, kRemarkMinHeight));
    m_remarks->setFont(ui::Font::systemFont(14));
    m_remarks->setTextColor(ui::Color::rgb255(180, 180, 180));
    m_remarks->setText(kRemarkHint);
    m_remarks->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    m_tableHead->addSubview(m_remarks);
}

// Footer pieces sit at fixed y offsets: the contact card at 10 (64 tall), the time block at 84 (88
// tall), and the money rows from 182.
void ServiceOrderViewController::buildFoot()
{
    auto width = ui::Window::screenSize().width;
    bool payFirst = isPayFirst();
    m_tableFoot = ui::make<ui::View>(ui::Rect(0, 0, width, 0));
    std::weak_ptr<ServiceOrderViewController> weak = self();
    // Turns a member function into a control action that holds only a weak pointer, so buttons
    // never keep the page alive and a tap after the page is gone does nothing.
    auto onTap = [weak](void (ServiceOrderViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
    };
    auto grey = ui::Color::rgb255(131, 131, 131);
    auto dark = ui::Color::rgb255(57, 57, 57);

    // Contact: name and phone on one line, the address below; the whole card opens the address book.
    auto contact = ui::make<ui::View>(ui::Rect(0, 10, width, 64));
    contact->setBackgroundColor(ui::Color::whiteColor());
    m_contactNameLabel = makeLabel(ui::Rect(15, 8, 120, 22), 15, dark);
    m_contactNameLabel->setText(kNoName);
    contact->addSubview(m_contactNameLabel);
    m_contactTelLabel = makeLabel(ui::Rect(140, 8, width - 170, 22), 15, dark);
    contact->addSubview(m_contactTelLabel);
    m_contactAddrLabel = makeLabel(ui::Rect(15, 34, width - 45, 22), 13, grey);
    m_contactAddrLabel->setText(kNoAddress);
    contact->addSubview(m_contactAddrLabel);
    // Added after the labels and as large as the card, so a tap anywhere on the card reaches it.
    m_contactButton = ui::Button::make(contact->bounds());
    m_contactButton->addAction(
        ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::contactInfoClickhandler));
    contact->addSubview(m_contactButton);
    m_tableFoot->addSubview(contact);

    // Time: immediate or booked, the booked time from the picker.
    auto time = ui::make<ui::View>(ui::Rect(0, 84, width, 2 * kRowHeight));
    time->setBackgroundColor(ui::Color::whiteColor());
    auto caption = makeLabel(ui::Rect(15, 0, 80, kRowHeight), 14, dark);
    caption->setText("服务时间");
    time->addSubview(caption);
    // The button is drawn in its accent color when selected, and (below) when selected and
    // disabled.
    auto choice = [&](double left, const std::string& title) {
        auto button = ui::Button::make(ui::Rect(left, 7, 90, 30));
        button->setTitle(title);
        button->setTitleColor(grey);
        button->setTitleColor(ui::Color::rgb255(236, 68, 17), ui::Selected);
        // A kept booking's time stays marked while the choice is locked.
        button->setTitleColor(ui::Color::rgb255(236, 68, 17), ui::Selected | ui::Disabled);
        button->setCornerRadius(4);
        time->addSubview(button);
        return button;
    };
    m_dateImm = choice(95, "立即上门");
    m_dateImm->addAction(ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::clickImm));
    m_dateAppoint = choice(195, "预约时间");
    m_dateAppoint->addAction(ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::clickAppoint));
    m_dateLabel = makeLabel(ui::Rect(15, kRowHeight, width - 115, kRowHeight), 14, dark);
    m_dateLabel->setText(kNoTime);
    time->addSubview(m_dateLabel);
    // Opens the date picker. clickImm hides it and clickAppoint shows it.
    m_datePickSwitchBtn = ui::Button::make(ui::Rect(width - 100, kRowHeight + 7, 85, 30));
    m_datePickSwitchBtn->setTitle("选择时间");
    m_datePickSwitchBtn->setTitleColor(ui::Color::rgb255(236, 68, 17));
    m_datePickSwitchBtn->setTitleColor(grey, ui::Disabled);
    m_datePickSwitchBtn->addAction(ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::clickSwitch));
    time->addSubview(m_datePickSwitchBtn);
    m_tableFoot->addSubview(time);

    // Money rows, for services paid when booked only.
    double top = 182;
    // For a service that is not paid first each row is hidden with zero height and top does not
    // advance, so photos and submit move up. Otherwise each row takes 44 points plus a 1-point
    // gap.
    auto moneyRow = [&](const std::string& title, std::shared_ptr<ui::Label>& value) {
        auto row = ui::make<ui::View>(ui::Rect(0, top, width, payFirst ? kRowHeight : 0));
        row->setBackgroundColor(ui::Color::whiteColor());
        row->setClipsToBounds(true);
        row->setHidden(!payFirst);
        auto label = makeLabel(ui::Rect(15, 0, 100, kRowHeight), 14, dark);
        label->setText(title);
        row->addSubview(label);
        value = makeLabel(ui::Rect(115, 0, width - 145, kRowHeight), 14, ui::Color::rgb255(236, 68, 17));
        value->setTextAlignment(ui::TextAlignment::Right);
        row->addSubview(value);
        m_tableFoot->addSubview(row);
        top += payFirst ? kRowHeight + 1 : 0;
        return row;
    };
    m_servicePriceView = moneyRow("服务价格", m_servicePriceLabel);
    m_servicePriceLabel->setText(m_serviceDetail.servicePrice.value_or(""));
    m_couponView = moneyRow("优惠券", m_couponLabel);
    // Lives inside the coupon row, so it is hidden along with that row when the service is not
    // paid first.
    m_couponButton = ui::Button::make(ui::Rect(0, 0, width, kRowHeight));
    m_couponButton->addAction(
        ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::selectCouponBtnClickHandler));
    m_couponView->addSubview(m_couponButton);
    m_totalPriceView = moneyRow("合计", m_totalPrice);

    // Photos and the submit button.
    top += 10;
    // Slot tags are passed as they are to handleSingleFingerEvent, which treats them as 1 to
    // kMaxPhotos.
    m_photoSlots.build(*m_tableFoot, kMaxPhotos, ui::Point { 15, top }, 60, 10, [weak](int tag) {
        if (auto page = weak.lock())
            page->handleSingleFingerEvent(tag);
    });
    // showKept places the note and submit button from this offset: 327 + 80 = 407 for a pay-first
    // service, or 192 + 80 = 272 otherwise.
    m_commitTop = top + 80;
    m_keptNote = KeptSubmission::makeNote();
    m_tableFoot->addSubview(m_keptNote);
    m_commitButton = ui::Button::make(ui::Rect(15, m_commitTop, width - 30, 44));
    m_commitButton->setTitle("提交");
    m_commitButton->setTitleColor(ui::Color::whiteColor());
    m_commitButton->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    m_commitButton->setCornerRadius(4);
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, onTap(&ServiceOrderViewController::clickCommit));
    m_tableFoot->addSubview(m_commitButton);
    // The footer takes touches only within its bounds, so it ends below the button.
    m_tableFoot->setFrame(ui::Rect(0, 0, width, m_commitButton->frame().maxY() + kFootBottomMargin));
}

// The overlay is a 44-point bar with cancel and confirm buttons over a 216-point picker. It is
// added to the view last and hidden by viewDidLoad until clickSwitch shows it.
void ServiceOrderViewController::buildDatePicker()
{
    auto bounds = view()->bounds();
    std::weak_ptr<ServiceOrderViewController> weak = self();
    m_datePickView = ui::make<ui::View>(ui::Rect(0, bounds.height() - 260, bounds.width(), 260));
    m_datePickView->setBackgroundColor(ui::Color::whiteColor());
    auto bar = [&](double left, const std::string& title, void (ServiceOrderViewController::*action)()) {
        auto button = ui::Button::make(ui::Rect(left, 0, 60, 44));
        button->setTitle(title);
        button->setTitleColor(ui::Color::rgb255(236, 68, 17));
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        });
        m_datePickView->addSubview(button);
    };
    bar(10, "取消", &ServiceOrderViewController::clickDatePickCancel);
    bar(bounds.width() - 70, "确定", &ServiceOrderViewController::clickDatePickOk);
    m_datePick = ui::make<ui::DatePicker>(ui::Rect(0, 44, bounds.width(), 216));
    m_datePick->setMode(ui::DatePickerMode::DateAndTime);
    m_datePickView->addSubview(m_datePick);
    // Dismissing the overlay any other way acts as its cancel button.
    m_datePickView->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->clickDatePickCancel();
    });
    view()->addSubview(m_datePickView);
}

// Does nothing when the page has no navigation controller or the screen is null.
void ServiceOrderViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

// Asks for the user's default location. Each non-empty record overwrites the last, so the last
// non-empty one wins. displayContact runs even when none came, and then changes nothing.
void ServiceOrderViewController::getDefaultUser()
{
    std::weak_ptr<ServiceOrderViewController> weak = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [weak](RecordList records) {
            auto page = weak.lock();
            if (!page)
                return;
            for (auto& record : records) {
                if (!record.empty())
                    page->m_roadData = RoadData(record);
            }
            page->displayContact();
        },
        RequestFailure::toast([weak](const RequestError& error) {
            if (auto page = weak.lock())
                page->contactNotLoaded(error);
        }));
}

// m_contactFailed also stops toCheckCommit from accepting the form until a contact is taken.
void ServiceOrderViewController::contactNotLoaded(const RequestError& error)
{
    // A contact chosen meanwhile stays; with none, the labels say the failure, never "none chosen". A kept
    // booking's contact is the one shown.
    if (m_roadData || m_kept.isKept())
        return;
    m_contactFailed = true;
    m_contactNameLabel->setText(kContactNotLoaded);
    m_contactAddrLabel->setText(failureText(error));
}

// A field the contact lacks leaves the label as it was, often the kNoName or kNoAddress
// placeholder, which toCheckCommit then rejects.
void ServiceOrderViewController::displayContact()
{
    if (!m_roadData || m_kept.isKept())
        return;
    if (!m_roadData->address().empty())
        m_contactAddrLabel->setText(m_roadData->address());
    if (!m_roadData->contactName().empty())
        m_contactNameLabel->setText(m_roadData->contactName());
    if (!m_roadData->contactTel().empty())
        m_contactTelLabel->setText(m_roadData->contactTel());
}

// Ignored while a booking is kept, since the form must keep showing the contact that was sent.
void ServiceOrderViewController::takeContact(const RoadData& road)
{
    if (m_kept.isKept())
        return;
    m_roadData = road;
    // The failure said in the labels goes; what the chosen contact lacks is asked for as before.
    if (m_contactFailed) {
        m_contactFailed = false;
        m_contactNameLabel->setText(kNoName);
        m_contactAddrLabel->setText(kNoAddress);
    }
    displayContact();
}

void ServiceOrderViewController::contactInfoClickhandler()
{
    if (m_kept.isKept())
        return;
    // The address book reports the chosen contact through selectRoadData. A null choice is
    // ignored.
    auto book = std::make_shared<RoadAddressManageViewController>();
    book->setIsAddressSel(1);
    book->setShowType(0);
    std::weak_ptr<ServiceOrderViewController> weak = self();
    book->selectRoadData = [weak](const std::shared_ptr<RoadData>& road) {
        if (auto page = weak.lock(); page && road)
            page->takeContact(*road);
    };
    pushScreen(book);
}

// Redraws the coupon and total labels from m_discountCents; every change of the discount must be
// followed by this.
void ServiceOrderViewController::freshDiscount()
{
    m_couponLabel->setText("-￥" + yuan(m_discountCents));
    m_totalPrice->setText(totalText());
}

std::string ServiceOrderViewController::totalText() const { return "￥" + yuan(totalCents()); }

// kImmediate is both a time that toCheckCommit accepts and what showKept compares against when a
// kept booking is restored.
void ServiceOrderViewController::clickImm()
{
    if (m_kept.isKept())
        return;
    m_datePickView->setHidden(true);
    m_dateImm->setSelected(true);
    m_dateAppoint->setSelected(false);
    m_datePickSwitchBtn->setHidden(true);
    m_dateLabel->setText(kImmediate);
    m_serviceDetail.appointmentType = 1;
}

// kPickTime is rejected by toCheckCommit, so a time must be confirmed in the picker before
// submitting. The picker is not opened here.
void ServiceOrderViewController::clickAppoint()
{
    if (m_kept.isKept())
        return;
    m_dateAppoint->setSelected(true);
    m_dateImm->setSelected(false);
    m_datePickSwitchBtn->setHidden(false);
    m_dateLabel->setText(kPickTime);
    m_serviceDetail.appointmentType = 2;
}

// The booked time lies from half an hour from now to the end of the sixth day after that moment's day.
void ServiceOrderViewController::clickSwitch()
{
    if (m_kept.isKept())
        return;
    // Example: at 10:00 on day D the earliest time is 10:30 on D. The day's end is 23:59:59 on D,
    // and 518400 seconds (6 days) plus 1 puts the maximum at 00:00 of D+7. If the reparse fails,
    // no maximum is set.
    auto earliest = foundation::Clock::now() + std::chrono::seconds(1800);
    auto endOfDay = foundation::DateFormat::parse(
        foundation::DateFormat::format(earliest, "yyyy-MM-dd") + " 23:59:59", "yyyy-MM-dd HH:mm:ss");
    m_datePick->setMinimumDate(earliest);
    m_datePick->setDate(earliest);
    if (endOfDay)
        m_datePick->setMaximumDate(*endOfDay + std::chrono::seconds(518400 + 1));
    m_remarks->resignFirstResponder();
    m_datePickView->setHidden(false);
    // Keeps the overlay above the table, which was added to the view before it.
    view()->bringSubviewToFront(m_datePickView.get());
}

void ServiceOrderViewController::clickDatePickOk()
{
    if (m_kept.isKept())
        return;
    // This text becomes "reserveTime" in toCommitDetail and is read back by showKept.
    m_dateLabel->setText(foundation::DateFormat::format(m_datePick->date(), "yyyy-MM-dd HH:mm"));
    m_datePickView->setHidden(true);
}

// Leaves whatever time the label already shows.
void ServiceOrderViewController::clickDatePickCancel() { m_datePickView->setHidden(true); }

void ServiceOrderViewController::selectCouponBtnClickHandler()
{
    if (m_kept.isKept())
        return;
    std::vector<std::string> chosen;
    // Splits the kept comma list so the coupon screen can mark what was chosen: "a,b" gives
    // {"a","b"}, "a" gives {"a"}, and an empty list gives none.
    if (!m_couponIds.empty()) {
        size_t start = 0;
        for (size_t end; (end = m_couponIds.find(',', start)) != std::string::npos; start = end + 1)
            chosen.push_back(m_couponIds.substr(start, end - start));
        chosen.push_back(m_couponIds.substr(start));
    }
    std::weak_ptr<ServiceOrderViewController> weak = self();
    pushScreen(Screens::make(Screens::shared().couponSelect, "CouponSelectViewController",
        m_serviceDetail.serviceId.value_or(""), chosen, priceCents(),
        std::function<void(const std::vector<Screens::PickedCoupon>&)>(
            [weak](const std::vector<Screens::PickedCoupon>& coupons) {
                if (auto page = weak.lock())
                    page->takeCoupons(coupons);
            })));
}

// Whatever the coupons, the discount never exceeds the price, so the total is never below zero.
void ServiceOrderViewController::takeCoupons(const std::vector<Screens::PickedCoupon>& coupons)
{
    if (m_kept.isKept())
        return;
    m_couponIds.clear();
    m_discountCents = 0;
    // One coupon counts its discountCents, except ticketstype "4", which counts 0 but still sends
    // its id. Several coupons add their preferentialCents and join their ids with commas. Example:
    // 500 and 800 on a price of 1000 add to 1300, clamped to 1000.
    if (coupons.size() == 1) {
        auto& coupon = coupons.front();
        m_discountCents = coupon.ticketstype == "4" ? 0 : coupon.discountCents;
        m_couponIds = coupon.cpId;
    } else if (coupons.size() > 1) {
        for (auto& coupon : coupons) {
            m_discountCents += coupon.preferentialCents;
            m_couponIds += (m_couponIds.empty() ? "" : ",") + coupon.cpId;
        }
    }
    m_discountCents = std::clamp<int64_t>(m_discountCents, 0, priceCents());
    Common::showBottomToast("多余金额不退换");
    freshDiscount();
}

// Editing is refused while a booking is kept. The grey hint is cleared and the dark text color
// set, so typing never mixes with the placeholder.
bool ServiceOrderViewController::textViewShouldBeginEditing(ui::TextView& textView)
{
    if (m_kept.isKept())
        return false;
    if (textView.text() == kRemarkHint) {
        textView.setText("");
        textView.setTextColor(ui::Color::rgb255(57, 57, 57));
    }
    m_datePickView->setHidden(true);
    return true;
}

void ServiceOrderViewController::textViewDidChange(ui::TextView& textView)
{
    // The header grows to fit the text, but never below the minimum height and never to 64 points
    // short of the space above the keyboard or more.
    auto needed = textView.sizeThatFits(ui::Size { textView.frame().width(), 10000 }).height;
    if (needed == m_remarkTextHeight || needed >= ui::Window::screenSize().height - keyboardHeight() - 64)
        return;
    m_remarkTextHeight = std::max(kRemarkMinHeight, needed);
    auto width = ui::Window::screenSize().width;
    m_tableHead->setFrame(ui::Rect(0, 0, width, m_remarkTextHeight));
    m_remarks->setFrame(ui::Rect(10, 0, width - 20, m_remarkTextHeight));
    // Setting the header again makes the table take up its new height.
    m_table->setTableHeaderView(m_tableHead);
    m_table->reloadData();
}

// The hint counts as no remark, so a remark typed equal to the hint is sent empty.
std::string ServiceOrderViewController::remarkText() const
{
    auto text = m_remarks->text();
    return text == kRemarkHint ? std::string() : text;
}

// Photos beyond kMaxPhotos are dropped. Slots are refreshed only once they have been built.
void ServiceOrderViewController::setPhotos(std::vector<ui::Image> photos)
{
    if (photos.size() > static_cast<size_t>(kMaxPhotos))
        photos.resize(kMaxPhotos);
    m_photos = std::move(photos);
    if (m_photoSlots.count() > 0)
        m_photoSlots.show(m_photos);
}

// Tags run 1 to kMaxPhotos. A tag past the current photo count is an empty slot and opens the
// picker; any other opens the viewer on all photos. Example: with 2 photos, tag 3 opens the picker
// and tag 2 the viewer.
void ServiceOrderViewController::handleSingleFingerEvent(int tag)
{
    if (tag < 1 || tag > kMaxPhotos)
        return;
    if (tag > static_cast<int>(m_photos.size())) {
        clickImgPicker();
        return;
    }
    auto viewer = std::make_shared<ImageDetailViewController>();
    viewer->setImageDetail(m_photos);
    viewer->setDelegate(std::static_pointer_cast<ImageDetailViewDelegate>(self()));
    pushScreen(viewer);
}

void ServiceOrderViewController::clickImgPicker()
{
    m_datePickView->setHidden(true);
    // Without a camera only the album is offered.
    std::vector<std::string> sources { kFromAlbum };
    if (media::ImagePickerController::isSourceTypeAvailable(Source::Camera))
        sources = { kTakePhoto, kFromAlbum };
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "", sources);
    std::weak_ptr<ServiceOrderViewController> weak = self();
    // The sheet is captured weakly because it holds this handler. Choices are told apart by title.
    sheet->onClick = [weak, sheet = std::weak_ptr<ui::ActionSheet>(sheet)](int index) {
        auto page = weak.lock();
        auto shown = sheet.lock();
        if (!page || !shown || index == shown->cancelButtonIndex())
            return;
        auto title = shown->buttonTitleAtIndex(index);
        if (title == kTakePhoto)
            page->openPicker(Source::Camera);
        else if (title == kFromAlbum)
            page->openPicker(media::ImagePickerController::isSourceTypeAvailable(Source::Camera)
                    ? Source::PhotoLibrary
                    : Source::SavedPhotosAlbum);
    };
    sheet->showInView(view());
}

void ServiceOrderViewController::openPicker(Source source)
{
    auto picker = std::make_shared<media::ImagePickerController>();
    // A source the picker does not take presents nothing.
    if (!picker->setSourceType(source))
        return;
    picker->setAllowsEditing(true);
    picker->setDelegate(std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()));
    presentViewController(picker, true);
}

void ServiceOrderViewController::didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image)
{
    picker.dismissViewController(true);
    // The photos of an order under way are those it started with.
    if (m_submitting || m_resumable || image.isEmpty() || m_photos.size() >= static_cast<size_t>(kMaxPhotos))
        return;
    m_photos.push_back(image);
    m_photoSlots.show(m_photos);
}

void ServiceOrderViewController::didCancel(media::ImagePickerController& picker) { picker.dismissViewController(true); }

// Deleting is refused while an order is being sent or resumed. An out-of-range index is ignored.
void ServiceOrderViewController::clickDel(int index)
{
    if (m_submitting || m_resumable || index < 0 || static_cast<size_t>(index) >= m_photos.size())
        return;
    m_selImageTag = index;
    m_photos.erase(m_photos.begin() + index);
    if (m_photoSlots.count() > 0)
        m_photoSlots.show(m_photos);
}

// Checks run in order (login, remark length, time, contact, service id). The first that fails
// shows its toast and stops the rest.
bool ServiceOrderViewController::toCheckCommit()
{
    if (!isGoToLogin())
        return false;
    if (utf16Length(remarkText()) > 200) {
        Common::showBottomToast("详情描述不能超过200字");
        return false;
    }
    auto time = m_dateLabel->text();
    if (time.empty() || time == kNoTime || time == kPickTime) {
        Common::showBottomToast("请选择预约时间");
        return false;
    }
    auto address = m_contactAddrLabel->text();
    auto name = m_contactNameLabel->text();
    if (m_contactTelLabel->text().empty() || address.empty() || name.empty() || address == kNoAddress || name == kNoName
        || m_contactFailed) {
        Common::showBottomToast("请选择联系人");
        return false;
    }
    if (m_serviceDetail.serviceId.value_or("").empty()) {
        Common::showBottomToast("服务信息不正，请联系商家或物业");
        return false;
    }
    return true;
}

void ServiceOrderViewController::clickCommit()
{
    // Stops a second tap while a submission, photo send or payment report is on its way.
    if (m_submitting)
        return;
    // A kept booking goes again as it was: the form's checks were made when it was first sent.
    if (m_kept.isKept()) {
        if (isGoToLogin())
            sendKept();
        return;
    }
    if (!toCheckCommit())
        return;
    // The order already exists, so sending the details again could make a second booking; only the
    // remaining photos go.
    if (m_resumable) {
        // The order exists and some photos are still to go: resume them, then pay.
        m_submitting = true;
        toCommitImg();
        return;
    }
    toCommitDetail();
}

void ServiceOrderViewController::toCommitDetail()
{
    // Takes the time shown in the label, "reserveTime" below as well.
    m_serviceDetail.serviceTime = m_dateLabel->text();
    auto& defaults = foundation::UserDefaults::standard();
    Parameters parameters { { "gmId", m_serviceDetail.serviceId.value_or("") } };
    // "price" is sent only when the service has a price. projectId and projectName come from the
    // user defaults, empty when absent.
    if (m_serviceDetail.servicePrice)
        parameters.emplace_back("price", *m_serviceDetail.servicePrice);
    parameters.insert(parameters.end(),
        { { "totalMoney", yuan(totalCents()) }, { "projectId", defaults.string("projectId").value_or("") },
            { "projectName", defaults.string("projectName").value_or("") }, { "reserveTime", m_dateLabel->text() },
            { "userId", LoginConfig::Instance().userID() }, { "receiver", m_contactNameLabel->text() },
            { "linkNumber", m_contactTelLabel->text() }, { "receiveAddress", m_contactAddrLabel->text() },
            { "couponsId", m_couponIds }, { "remark", remarkText() } });
    // One key per booking, kept with the booking before anything is sent, until its answer comes.
    if (!m_kept.keep(std::move(parameters)))
        return;
    sendKept();
}

void ServiceOrderViewController::sendKept()
{
    // Set before showKept so the locked form also counts as busy for clickCommit and the photo
    // handlers.
    m_submitting = true;
    showKept();
    std::weak_ptr<ServiceOrderViewController> weak = self();
    m_kept.send(
        *this,
        [weak](const PendingSubOrder& kept, std::optional<std::string> answer) {
            auto page = weak.lock();
            if (!page)
                return;
            // An answer came, made or refused: the form is the resident's again.
            page->showKept();
            // Anything but "<id>#<number>" with both parts present names no order to attach photos to or pay.
            auto text = answer.value_or("");
            // Example: "123#S9" gives order id "123" and number "S9". "#9", "12#", "1#2#3" and
            // "error" are all rejected.
            auto hash = text.find('#');
            if (text == "error" || hash == std::string::npos || hash == 0 || hash + 1 == text.size()
                || text.find('#', hash + 1) != std::string::npos) {
                page->m_submitting = false;
                Common::showBottomToast(kSubmitFailed);
                return;
            }
            page->m_orderId = text.substr(0, hash);
            page->m_orderNo = text.substr(hash + 1);
            // The booking is paid at the total it was made with.
            page->m_orderCents = ShopCartModel::priceCents(kept.param("totalMoney"));
            // Photos are sent from this copy, front first, so the order gets the photos it was
            // made with.
            page->m_unsentPhotos = page->m_photos;
            page->toCommitImg();
        },
        // Without an answer the booking stays kept and shown, and a tap again sends it as it was.
        [weak](const RequestError&) {
            if (auto page = weak.lock()) {
                page->m_submitting = false;
                page->showKept();
            }
        });
}

// Sends one photo, drops it from the front on success and calls itself again until none are left,
// then moves to photosSent. On failure the remaining photos, the failed one first, stay for
// clickCommit to resume under the same order id.
void ServiceOrderViewController::toCommitImg()
{
    if (m_unsentPhotos.empty()) {
        photosSent();
        return;
    }
    std::weak_ptr<ServiceOrderViewController> weak = self();
    PhotoSending::send(
        self(), m_unsentPhotos.front(), "rest/crmServiceInfo", "uploadCrmFiles", m_orderId,
        [weak] {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_unsentPhotos.erase(page->m_unsentPhotos.begin());
            page->toCommitImg();
        },
        [weak](PhotoSending::Step step, const RequestError& error) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_submitting = false;
            page->m_resumable = true;
            // A registration the operator refused is said too: the order waits for its photos, to be sent again.
            if (step == PhotoSending::Step::Upload)
                Common::showBottomToast("文件服务器连接失败,请检查后重试");
            else
                Common::showBottomToast(
                    error.kind == RequestError::Kind::Refused ? "图片上传失败" : failureText(error));
        });
}

// A service that is not paid first ends at the result screen. A pay-first order with a total above
// 0 goes to the pay page, and a zero total skips it and reports the payment at once.
void ServiceOrderViewController::photosSent()
{
    m_resumable = false;
    if (!isPayFirst()) {
        m_submitting = false;
        pushScreen(Screens::make(
            Screens::shared().commitResult, "CommitResultViewController", 1, "下单成功", "您已成功提交订单"));
        return;
    }
    if (m_orderCents > 0)
        toPay();
    else
        payOk();
}

void ServiceOrderViewController::toPay()
{
    m_submitting = false;
    // The amount is passed in yuan (cents / 100) with the order number; the pay page reaches this
    // page through a weak delegate.
    pushScreen(Screens::make(Screens::shared().payMethod, "PayMethodViewController",
        static_cast<double>(m_orderCents) / 100, std::optional<std::string>(m_orderNo), std::nullopt,
        std::weak_ptr<PayMethodViewDelegate>(std::static_pointer_cast<PayMethodViewDelegate>(self()))));
}

void ServiceOrderViewController::paymentOkTodo()
{
    // The pay page may report the same payment again while this page's report is on its way.
    if (m_submitting)
        return;
    payOk();
}

std::optional<PayMethodViewDelegate::PayableOrder> ServiceOrderViewController::payableOrder() const
{
    // No payable order exists until a booking answer gave an id.
    if (m_orderId.empty())
        return std::nullopt;
    return PayableOrder { KeptPayment::Road::Booking, m_orderId };
}

void ServiceOrderViewController::payOk()
{
    // Without an order id there is nothing to report, so only the busy flag is cleared.
    if (m_orderId.empty()) {
        m_submitting = false;
        return;
    }
    // Stays set while the report is out, which makes paymentOkTodo ignore repeated success
    // reports.
    m_submitting = true;
    std::weak_ptr<ServiceOrderViewController> weak = self();
    // The booking road of the payment keeper: a payment stays kept until the operator's word makes the order paid.
    PaymentKeeper::report(
        *this, PaymentKeeper::servicePayment(KeptPayment::Road::Booking, m_orderNo, m_orderId, m_orderCents),
        [weak](const KeptPayment&, const PaymentKeeper::Answer&) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_submitting = false;
            // The payment is told and the order recorded: the resident lands on their orders.
            page->pushScreen(Screens::make(Screens::shared().myOrders, "PersonalCenterMyOrderViewController", 1));
        },
        // An empty answer is a refusal too; the keeper tells the resident of a payment the wallet took.
        [weak](const KeptPayment&) {
            if (auto page = weak.lock())
                page->m_submitting = false;
            // The toast is shown even when the page is already gone.
            Common::showBottomToast("提交订单失败");
        },
        // Told by another road already: its answer lands the resident.
        [weak](const KeptPayment&) {
            if (auto page = weak.lock())
                page->m_submitting = false;
        },
        RequestFailure::toast([weak](const RequestError&) {
            if (auto page = weak.lock())
                page->m_submitting = false;
        }));
}
