/*
 * Builds the full-screen outcome overlay as one process-wide instance, which share() makes under a
 * mutex on first call, then shows and gives a first white card; the static show functions route to
 * that instance. Each gifAnimation call adds a fresh card through logoInit, so earlier cards stay
 * beneath it. The card's picture and title depend on the outcome code, and any code other than
 * kOpened or kNotOpened leaves the new card empty. giveToken adds the gift picture, whose close
 * button hides the whole window instead of removing the picture.
 */
#include "access/OpenDoorAnimation.h"

#include "platform/ui/AnimatedImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <mutex>

// The frame is the screen size at the moment the overlay is made. The clear background lets only
// the cards and the gift picture show.
OpenDoorAnimation::OpenDoorAnimation()
    : ui::Window(ui::Rect { 0, 0, ui::Window::screenSize().width, ui::Window::screenSize().height })
{
    setAlpha(1);
    setBackgroundColor(ui::Color::clear());
}

namespace {

// The mutex guards only the making and dropping of s_shared; calls on the returned overlay run
// outside it.
std::mutex s_sharedMutex;
std::shared_ptr<OpenDoorAnimation> s_shared;

}

std::shared_ptr<OpenDoorAnimation> OpenDoorAnimation::share()
{
    std::lock_guard lock { s_sharedMutex };
    // The lock is held through creation, so two threads calling at once both get the same overlay.
    // The overlay is already unhidden, made key and given its first card before either call
    // returns.
    if (!s_shared) {
        s_shared = std::make_shared<OpenDoorAnimation>();
        s_shared->setHidden(false);
        s_shared->makeKeyAndVisible();
        s_shared->logoInit();
    }
    return s_shared;
}

void OpenDoorAnimation::dropShared()
{
    // The pointer is moved out under the lock, and the overlay is released when 'dropped' goes out
    // of scope after the lock is let go. A window is therefore never destroyed while s_sharedMutex
    // is held.
    std::shared_ptr<OpenDoorAnimation> dropped;
    {
        std::lock_guard lock { s_sharedMutex };
        dropped = std::move(s_shared);
    }
}

void OpenDoorAnimation::showOpenDoorAnimation(const std::string& text, int successOrFail)
{
    // If share() creates the overlay here, it has already added one card, and gifAnimation adds a
    // second on top of it.
    share()->gifAnimation(text, successOrFail);
}

void OpenDoorAnimation::showGiveToken() { share()->giveToken(); }

void OpenDoorAnimation::logoInit()
{
    auto bounds = this->bounds();
    // Width is half the window's height and height is two thirds of its width. For example, a
    // 375×667 window gives a card 333.5 wide and 250 high, centred on (187.5, 353.5).
    double width = bounds.size.height / 2;
    double height = bounds.size.width / 1.5;
    double centreX = bounds.midX();
    double centreY = bounds.midY() + 20;
    // m_logoView now points at the new card. The previous card stays a subview of the window but
    // can no longer be reached from here.
    m_logoView = ui::make<ui::View>(ui::Rect { centreX - width / 2, centreY - height / 2, width, height });
    m_logoView->setBackgroundColor(ui::Color::whiteColor());
    m_logoView->setCornerRadius(10);
    m_logoView->setShadow(ui::Shadow { ui::Color::black(), ui::Size { 0, 5 }, 0.3, 10 });
    addSubview(m_logoView);
}

void OpenDoorAnimation::gifAnimation(const std::string& text, int successOrFail)
{
    // The card is added before the code is checked, so an unknown code still leaves a blank card
    // on top.
    logoInit();
    if (successOrFail != kOpened && successOrFail != kNotOpened)
        return;
    // The picture and the title's x are fixed points; only the title width (cardWidth - 70), the
    // rule and the detail follow the card's width.
    double cardWidth = m_logoView->frame().size.width;
    auto picture = ui::make<ui::ImageView>(ui::Rect { 80, 50, 40, 45 });
    // The slot is taller than wide; a round picture stays round in it.
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto title = ui::make<ui::Label>(ui::Rect { 140, 60, cardWidth - 70, 30 });
    title->setBackgroundColor(ui::Color::whiteColor());
    if (successOrFail == kOpened) {
        auto frames = ui::AnimatedImage::named("开门效果");
        picture->setAnimationImages(frames.images());
        picture->setAnimationDuration(frames.duration());
        picture->startAnimating();
        title->setText("开门成功!");
    } else {
        picture->setImage(ui::Image::named("opendoor_failed"));
        title->setText("开门失败!");
    }
    m_logoView->addSubview(picture);
    m_logoView->addSubview(title);

    auto rule = ui::make<ui::View>(ui::Rect { 0, 150, cardWidth, 1 });
    rule->setBackgroundColor(ui::Color::lightGray());
    m_logoView->addSubview(rule);
    auto detail = ui::make<ui::Label>(ui::Rect { 0, 155, cardWidth, 50 });
    // " S" is appended to the caller's text, so "3" shows as "3 S".
    detail->setText(text + " S");
    detail->setTextAlignment(ui::TextAlignment::Center);
    detail->setTextColor(ui::Color::gray());
    m_logoView->addSubview(detail);
}

void OpenDoorAnimation::giveToken()
{
    auto gift = ui::make<ui::ImageView>(ui::Rect { 10, 10, 300, 300 });
    gift->setImage(ui::Image::named("cashcoupona_bg.jpg"));
    gift->setContentMode(ui::ContentMode::ScaleAspectFit);
    gift->setUserInteractionEnabled(true);
    auto close = ui::Button::make(ui::Rect { 250, 0, 50, 50 });
    close->setImage(ui::Image::named("cashcoupona_cancel.jpg"));
    // shared_from_this needs the overlay to be owned by a shared_ptr, as share() makes it. The
    // weak capture stops the button, which the window holds, from keeping the window alive through
    // its own action.
    std::weak_ptr<OpenDoorAnimation> weak = std::static_pointer_cast<OpenDoorAnimation>(shared_from_this());
    close->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
        if (auto overlay = weak.lock())
            overlay->cancelBtn(static_cast<ui::Button&>(control));
    });
    gift->addSubview(close);
    addSubview(gift);
}

// This hides the whole overlay, cards included. share() unhides only a newly made overlay, so
// later outcomes draw into a hidden window until dropShared lets it go.
void OpenDoorAnimation::cancelBtn(ui::Button&) { setHidden(true); }
