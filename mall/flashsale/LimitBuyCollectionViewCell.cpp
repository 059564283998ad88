/*
 * A flash-sale grid cell. awakeFromNib builds the picture, mark, count-down strip, name, price and
 * cart button; loadCellData fills them from a WaresList and starts the count-down; layoutSubviews
 * sizes them from the cell's width. The count-down is a repeating one-second timer on the main run
 * loop. Each tick asks LimitBuyCountDown for the text and whether to keep ticking, and stops the
 * timer once ticking is over. stopTimer runs before each new count-down and on reuse, so a reused
 * cell does not keep ticking for the goods it showed before.
 */
#include "mall/flashsale/LimitBuyCollectionViewCell.h"

#include "app/Common.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"
#include "mall/flashsale/LimitBuyCountDown.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <chrono>

std::shared_ptr<LimitBuyCollectionViewCell> LimitBuyCollectionViewCell::make()
{
    // The cell is owned by a shared_ptr before awakeFromNib runs, because awakeFromNib calls
    // shared_from_this.
    std::shared_ptr<LimitBuyCollectionViewCell> cell(new LimitBuyCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

LimitBuyCollectionViewCell::~LimitBuyCollectionViewCell()
{
    // The destructor only invalidates the timer; clearTimer is not called from here.
    if (m_timer)
        m_timer->invalidate();
}

void LimitBuyCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_picture = ui::make<ui::ImageView>();
    m_picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_picture->setClipsToBounds(true);
    content->addSubview(m_picture);
    m_goodsImgBtn = ui::Button::make();
    m_goodsImgBtn->setUserInteractionEnabled(false);
    content->addSubview(m_goodsImgBtn);
    m_limitBuyIcon = ui::make<ui::ImageView>();
    m_limitBuyIcon->setImage(ui::Image::named("LimitBuyBgNor"));
    content->addSubview(m_limitBuyIcon);
    m_goodsTimer = ui::make<ui::Label>();
    m_goodsTimer->setFont(ui::Font::systemFont(11));
    m_goodsTimer->setTextColor(ui::Color::whiteColor());
    m_goodsTimer->setBackgroundColor(ui::Color::rgb255(232, 60, 48, 0.85));
    m_goodsTimer->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(m_goodsTimer);
    m_goodsName = ui::make<ui::Label>();
    m_goodsName->setFont(ui::Font::systemFont(14));
    m_goodsName->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_goodsName->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    content->addSubview(m_goodsName);
    m_goodsPrice = ui::make<ui::Label>();
    m_goodsPrice->setFont(ui::Font::systemFont(14));
    m_goodsPrice->setTextColor(ui::Color::rgb255(246, 131, 29));
    content->addSubview(m_goodsPrice);
    // The cart action holds the cell weakly, so the cell's own button does not keep it alive.
    std::weak_ptr<LimitBuyCollectionViewCell> weak = std::static_pointer_cast<LimitBuyCollectionViewCell>(shared_from_this());
    m_cartBtn = ui::Button::make();
    m_cartBtn->setImage(ui::Image::named("MyShoppingCart"));
    m_cartBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->cartBtnClickHandler();
    });
    content->addSubview(m_cartBtn);
}

void LimitBuyCollectionViewCell::loadCellData(const WaresList& goods)
{
    // goodsUrl is a comma-separated list and only the first entry is shown. A missing list gives
    // an empty URL, with "DefaultImg" as the placeholder.
    auto pictures = goods.goodsUrl ? GoodsPacking::split(*goods.goodsUrl, ",") : std::vector<std::string> { "" };
    m_picture->setImageURL(Common::setCorrectURL(pictures.empty() ? std::string() : pictures.front()),
        ui::Image::named("DefaultImg"));
    m_goodsName->setText(goods.goodsName.value_or(""));
    m_goodsPrice->setText(goods.goodsPrice.value_or(""));
    m_limitStartTime = goods.limitStartTime;
    m_limitEndTime = goods.limitEndTime;
    countLimitBuyTime();
}

void LimitBuyCollectionViewCell::stopTimer()
{
    if (!m_timer)
        return;
    // The member is emptied before invalidate and clearTimer run, so anything they trigger sees no
    // running timer.
    auto timer = std::move(m_timer);
    m_timer.reset();
    timer->invalidate();
    if (clearTimer)
        clearTimer(timer);
}

bool LimitBuyCollectionViewCell::showCountDown()
{
    // The text is changed only when one comes back; ticks says whether the timer should keep
    // going.
    auto countDown = LimitBuyCountDown::at(m_limitStartTime, m_limitEndTime, foundation::Clock::now());
    if (countDown.text)
        m_goodsTimer->setText(*countDown.text);
    return countDown.ticks;
}

void LimitBuyCollectionViewCell::countLimitBuyTime()
{
    // Any earlier timer is stopped first, so a cell never has two ticking.
    stopTimer();
    // The first showing happens at once; if nothing needs to tick after it, no timer is made.
    if (!showCountDown())
        return;
    std::weak_ptr<LimitBuyCollectionViewCell> weak = std::static_pointer_cast<LimitBuyCollectionViewCell>(shared_from_this());
    m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(1), true, [weak](foundation::Timer& timer) {
        auto cell = weak.lock();
        // A timer that outlives its cell invalidates itself.
        if (!cell) {
            timer.invalidate();
            return;
        }
        if (!cell->showCountDown())
            cell->stopTimer();
    });
}

void LimitBuyCollectionViewCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    stopTimer();
}

void LimitBuyCollectionViewCell::cartBtnClickHandler()
{
    if (cartBtnClickBlock)
        cartBtnClickBlock();
}

void LimitBuyCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Everything hangs on side = width − 10. For a 160-wide cell: picture 150×140 at (5,5); timer
    // strip 20 high at y 125, over the picture's bottom; name at y 150; price at 172; cart button
    // at (116,156).
    double side = bounds.width() - 10;
    m_picture->setFrame(ui::Rect(5, 5, side, side - 10));
    m_goodsImgBtn->setFrame(m_picture->frame());
    m_limitBuyIcon->setFrame(ui::Rect(5, 5, 36, 36));
    m_goodsTimer->setFrame(ui::Rect(5, side - 25, side, 20));
    m_goodsName->setFrame(ui::Rect(10, side, bounds.width() - 20, 22));
    m_goodsPrice->setFrame(ui::Rect(10, side + 22, bounds.width() - 56, 22));
    m_cartBtn->setFrame(ui::Rect(bounds.width() - 44, side + 6, 40, 40));
}
