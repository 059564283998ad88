/*
 * Runs the coupon exchange: GivetokenYESorNO posts the check, its answer may post the hand-out,
 * and a successful hand-out puts the overlay on the window. Both requests go through send, which
 * builds the same form and hands each reply to a member function only while the coupon object
 * lives. closesGateOf links the overlay to the shake gate: showing it closes the gate, closing it
 * opens the gate, and the gate asks isShowing before each shake.
 */
#include "home/tab/HomeCashCoupon.h"

#include "access/DoorKeyClient.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/RequestRoad.h"
#include "home/tab/HomeShakeToOpen.h"
#include "platform/foundation/Log.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

constexpr auto kTimeout { std::chrono::seconds(60) };

std::string serviceURL(const char* path)
{
    auto base = AppConfig::marketServiceBase();
    // Adds a slash only when the configured base lacks one, so base and path are joined by exactly
    // one slash; an empty base leaves the path alone.
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + path;
}

std::string describe(const CashCouponReply& reply)
{
    return "code " + reply.code.value_or("(none)") + ", subCode " + reply.subCode.value_or("(none)");
}

}

HomeCashCoupon::HomeCashCoupon(std::weak_ptr<ui::ViewController> page)
    : m_page { std::move(page) }
{
}

void HomeCashCoupon::closesGateOf(std::weak_ptr<HomeShakeToOpen> shake)
{
    // All three closures hold their target weakly, so the coupon and the shake never keep each
    // other alive, and each closure does nothing once its target is gone.
    overlayShown = [shake] {
        if (auto gate = shake.lock())
            gate->setIsWillClick(false);
    };
    overlayClosed = [shake] {
        if (auto gate = shake.lock())
            gate->setIsWillClick(true);
    };
    if (auto gate = shake.lock()) {
        std::weak_ptr<HomeCashCoupon> weak = shared_from_this();
        gate->isBlocked = [weak] {
            auto coupon = weak.lock();
            return coupon && coupon->isShowing();
        };
    }
}

void HomeCashCoupon::send(const char* path, const char* what, Answered answered)
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = serviceURL(path);
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded; charset=utf-8" } };
    // An unset projectId sends an empty project.
    request.body = net::formEncode({ { "ownerId", DoorKeyClient::ownerId() }, { "projectId", projectId ? projectId() : "" },
        { "appType", kAppType }, { "version", "1.0" }, { "rst", DoorKeyClient::deviceText() } });
    request.timeout = kTimeout;
    std::weak_ptr<HomeCashCoupon> weak = shared_from_this();
    std::string name { what };
    // The coupon is offered unasked: no resident waits on these answers, and a failure leaves the home page as
    // it was.
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text,
        [](const std::string& body) { return std::optional<CashCouponReply>(CashCouponReply::parse(body)); },
        [weak, answered](const CashCouponReply& reply) {
            // The reply reaches didCheck or didHandOut only if the coupon still exists when it
            // comes back.
            if (auto self = weak.lock())
                (self.get()->*answered)(reply);
        },
        RequestFailure::quiet("the cash coupon " + name + ", which the home page offers unasked"));
}

void HomeCashCoupon::GivetokenYESorNO() { send(kCheckPath, "check", &HomeCashCoupon::didCheck); }

void HomeCashCoupon::didCheck(const CashCouponReply& reply)
{
    m_YorNdict = reply;
    foundation::Log::info("cash coupon check: " + describe(reply));
    // Only code "0" with subCode "10" goes on to the hand-out; code "0" with any other subCode
    // ends quietly, and any other code is logged as refused.
    if (reply.is("0", "10")) {
        giveToken();
        return;
    }
    if (reply.code != "0")
        foundation::Log::info("cash coupon check refused");
}

void HomeCashCoupon::giveToken() { send(kHandOutPath, "hand-out", &HomeCashCoupon::didHandOut); }

void HomeCashCoupon::didHandOut(const CashCouponReply& reply)
{
    m_giveTokendict = reply;
    // Only code "0" with subCode "0" shows the picture; the reply is kept either way.
    if (!reply.is("0", "0"))
        return;
    foundation::Log::info("发放代金劵成功");
    giveTokenviewUI();
}

// Showing means the overlay is held and still sits in a view; an overlay that other code removed
// no longer counts.
bool HomeCashCoupon::isShowing() const { return m_giveTokenview && m_giveTokenview->superview(); }

void HomeCashCoupon::giveTokenviewUI()
{
    // Two appearances in quick succession may both get a coupon answer: the resident sees one picture.
    if (isShowing())
        return;
    auto page = m_page.lock();
    std::shared_ptr<ui::View> window;
    // The application window comes first and the page's own window is the fallback; with neither,
    // no picture is shown.
    if (auto* delegate = Common::appDelegate(); delegate && delegate->window())
        window = delegate->window();
    else if (page && page->isViewLoaded() && page->view()->window())
        window = page->view()->window()->shared_from_this();
    if (!window)
        return;

    auto windowSize = window->bounds().size;
    double viewHeight = page && page->isViewLoaded() ? page->view()->bounds().size.height : windowSize.height;
    auto overlay = ui::make<ui::View>(ui::Rect { 0, 0, windowSize.width, windowSize.height });
    overlay->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.4));

    // A 250 × 300 picture centred on the window's width and the page's height: a 375 wide window
    // and a 667 high view put it at 62.5, 183.5.
    auto picture = ui::make<ui::ImageView>(
        ui::Rect { windowSize.width * 0.5 - 125, viewHeight * 0.5 - 150, 250, 300 });
    picture->setImage(ui::Image::named("cashcoupona_bg.jpg"));
    picture->setAlpha(1);
    picture->setUserInteractionEnabled(true);
    overlay->addSubview(picture);

    auto close = ui::Button::make(ui::Rect { picture->bounds().size.width - 30, 0, 30, 30 });
    close->setImage(ui::Image::named("cashcoupona_cancel.jpg"), ui::Normal);
    std::weak_ptr<HomeCashCoupon> weak = shared_from_this();
    std::weak_ptr<ui::View> weakOverlay = overlay;
    auto closeAction = [weak, weakOverlay] {
        // While the coupon is alive, closing goes through openBtn so that overlayClosed reopens
        // the shake gate.
        if (auto self = weak.lock()) {
            self->openBtn();
        } else if (auto shown = weakOverlay.lock()) {
            // The page went (a new shell): the picture still goes when closed.
            shown->removeFromSuperview();
        }
    };
    close->addAction(ui::ControlEvent::TouchUpInside, [closeAction](ui::Control&) { closeAction(); });
    overlay->setCancelAction(closeAction);
    picture->addSubview(close);

    window->addSubview(overlay);
    // The overlay is stored before overlayShown runs, so isShowing already answers true by the
    // time the gate is closed.
    m_giveTokenview = overlay;
    if (overlayShown)
        overlayShown();
}

void HomeCashCoupon::openBtn()
{
    if (m_giveTokenview) {
        m_giveTokenview->removeFromSuperview();
        // Dropping the reference lets the next hand-out show a picture again; overlayClosed runs
        // even when no picture was up.
        m_giveTokenview.reset();
    }
    if (overlayClosed)
        overlayClosed();
}
