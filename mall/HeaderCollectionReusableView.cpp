/*
 * Builds a floor header of the mall front page and lays it out. make creates the top hairline, the
 * colour bar, the name label, the "更多 >" label and a transparent button tagged 1 that covers the
 * header below the hairline. A tap on that button reaches headerClickHandler through a weak
 * pointer, and headerClickHandler calls headerClickBlock if one is set. setTitle needs the colours
 * from initDatas and the labels from make, so it may only be called on a header from make.
 */
#include "mall/HeaderCollectionReusableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

std::shared_ptr<HeaderCollectionReusableView> HeaderCollectionReusableView::make()
{
    // The constructor is private, so make builds the header with new, which std::make_shared could
    // not reach.
    std::shared_ptr<HeaderCollectionReusableView> header(new HeaderCollectionReusableView);
    header->setBackgroundColor(ui::Color::whiteColor());
    // The colours must be in place before any setTitle call indexes them.
    header->initDatas();
    header->m_topLine = ui::make<ui::View>();
    header->m_topLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    header->addSubview(header->m_topLine);
    header->m_tipLine = ui::make<ui::View>();
    header->addSubview(header->m_tipLine);
    header->m_categoryName = ui::make<ui::Label>();
    header->m_categoryName->setFont(ui::Font::boldSystemFont(16));
    header->addSubview(header->m_categoryName);
    header->m_clicksMore = ui::make<ui::Label>();
    header->m_clicksMore->setText("更多 >");
    header->m_clicksMore->setFont(ui::Font::systemFont(13));
    header->m_clicksMore->setTextColor(ui::Color::rgb255(150, 150, 150));
    header->m_clicksMore->setTextAlignment(ui::TextAlignment::Right);
    header->addSubview(header->m_clicksMore);
    auto button = ui::Button::make();
    // The button's action holds only a weak pointer, so it does not keep its own header alive.
    std::weak_ptr<HeaderCollectionReusableView> weak = header;
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->headerClickHandler();
    });
    // Tag 1 is how layoutSubviews finds the button. Any subview with tag 1 gets the full-cover
    // frame.
    button->setTag(1);
    // The button is added last, so it lies over both labels and catches taps anywhere below the
    // top line.
    header->addSubview(button);
    return header;
}

void HeaderCollectionReusableView::initDatas()
{
    m_colorArray = { ui::Color::rgb255(234, 157, 49), ui::Color::rgb255(57, 177, 167), ui::Color::rgb255(76, 173, 218),
        ui::Color::rgb255(224, 104, 67) };
}

void HeaderCollectionReusableView::setTitle(const std::string& title, int index)
{
    m_categoryName->setText(title);
    // The double modulo maps any index to 0 to 3: 5 gives 1 and −1 gives 3.
    auto& colour = m_colorArray[static_cast<size_t>(((index % 4) + 4) % 4)];
    m_categoryName->setTextColor(colour);
    m_tipLine->setBackgroundColor(colour);
}

void HeaderCollectionReusableView::headerClickHandler()
{
    if (headerClickBlock)
        headerClickBlock();
}

void HeaderCollectionReusableView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto b = bounds();
    // The 10 points above the hairline stay blank as a gap between floors; the button frame also
    // starts at 10.
    m_topLine->setFrame(ui::Rect(0, 10, b.width(), 0.5));
    m_tipLine->setFrame(ui::Rect(12, 30, 4, 22));
    m_categoryName->setFrame(ui::Rect(24, 26, b.width() - 120, 30));
    // The "更多" label ends 12 points from the right edge, and the name stops 20 points before where
    // that label begins.
    m_clicksMore->setFrame(ui::Rect(b.width() - 100, 26, 88, 30));
    for (auto& subview : subviews()) {
        if (subview->tag() == 1)
            subview->setFrame(ui::Rect(0, 10, b.width(), b.height() - 10));
    }
}
