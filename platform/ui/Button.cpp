/*
 * Lays out the custom button's image and title from per-state maps. Each setter stores a value for
 * one state and calls updateContent. updateContent picks the current state's values through
 * valueFor and creates the label or image view on demand. It centres image and title together
 * inside the content insets, then shifts each by its own insets. sizeThatFits and draw use the
 * same per-state lookups, and the background image is painted directly rather than by a subview.
 */
#include "platform/ui/Button.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

    // The phone's custom button titles are 15 points.
    constexpr double defaultTitleSize = 15;

}

std::shared_ptr<Button> Button::make(const Rect& frame) { return std::make_shared<Button>(frame); }

// The lookup falls back from the given state to Normal, then to the supplied default: a
// Highlighted button with only a Normal title shows that title.
template<class T>
T Button::valueFor(const std::map<unsigned, T>& values, unsigned state, T fallback)
{
    if (auto found = values.find(state); found != values.end())
        return found->second;
    if (auto found = values.find(Normal); found != values.end())
        return found->second;
    return fallback;
}

void Button::setTitle(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    updateContent();
}

std::string Button::title(unsigned state) const { return valueFor(m_titles, state, std::string()); }

void Button::setTitleColor(const Color& color, unsigned state)
{
    m_titleColors[state] = color;
    updateContent();
}

Color Button::titleColor(unsigned state) const { return valueFor(m_titleColors, state, Color::whiteColor()); }

void Button::setImage(const Image& image, unsigned state)
{
    m_images[state] = image;
    updateContent();
}

Image Button::image(unsigned state) const { return valueFor(m_images, state, Image()); }

void Button::setBackgroundImage(const Image& image, unsigned state)
{
    m_backgroundImages[state] = image;
    // The background is painted in draw, not by a subview, so only a redraw is needed.
    setNeedsDisplay();
}

Image Button::backgroundImage(unsigned state) const { return valueFor(m_backgroundImages, state, Image()); }

std::shared_ptr<Label> Button::titleLabel()
{
    // m_titleLabel is assigned before updateContent runs, so updateContent's own call to
    // titleLabel() does not recurse.
    if (!m_titleLabel) {
        m_titleLabel = ui::make<Label>();
        m_titleLabel->setFont(Font::systemFont(defaultTitleSize));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(m_titleLabel);
        updateContent();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView()
{
    if (!m_imageView) {
        m_imageView = ui::make<ImageView>();
        m_imageView->setContentMode(ContentMode::ScaleAspectFit);
        // Behind the title when the insets make them overlap.
        insertSubview(m_imageView, 0);
        updateContent();
    }
    return m_imageView;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentEdgeInsets = insets;
    updateContent();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleEdgeInsets = insets;
    updateContent();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageEdgeInsets = insets;
    updateContent();
}

void Button::setFrame(const Rect& frame)
{
    // A frame change moves the content rect, so the subviews are laid out again.
    Control::setFrame(frame);
    updateContent();
}

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    updateContent();
}

void Button::stateDidChange()
{
    Control::stateDidChange();
    updateContent();
}

Font Button::titleFont() const { return m_titleLabel ? m_titleLabel->font() : Font::systemFont(defaultTitleSize); }

// An image larger than the room is scaled down to fit, keeping its shape.
Size Button::imageSizeWithin(Size room) const
{
    // The factor is capped at 1, so small images are never enlarged: a 40 by 20 image in 30 by 30
    // of room gets factor 0.75 and becomes 30 by 15, and negative room gives zero.
    Size size = currentImage().size();
    if (size.width <= 0 || size.height <= 0)
        return {};
    double factor = std::min({ 1.0, std::max(room.width, 0.0) / size.width, std::max(room.height, 0.0) / size.height });
    return { size.width * factor, size.height * factor };
}

Size Button::titleSizeWithin(double width) const
{
    std::string title = currentTitle();
    if (title.empty())
        return {};
    int lines = m_titleLabel ? m_titleLabel->numberOfLines() : 1;
    width = std::max(width, 0.0);
    // A single-line title is measured with width 0 and then clipped to the room; a multi-line
    // title is wrapped at the room's width.
    Size size = TextMeasurer::shared().measure(title, titleFont(), lines == 1 ? 0 : width, lines);
    size.width = std::min(size.width, width);
    return size;
}

// The image and title frames follow every change at once, so that screens may read them right away.
void Button::updateContent()
{
    std::string title = currentTitle();
    Image image = currentImage();
    // Subviews are created only once there is something to show, and they are kept, hidden, after
    // the value is cleared.
    if (!title.empty() && !m_titleLabel)
        titleLabel();
    if (!image.isEmpty() && !m_imageView)
        imageView();

    Rect content = Rect(0, 0, frame().width(), frame().height()).inset(m_contentEdgeInsets);
    Size imageSize = imageSizeWithin(content.size);
    // The title gets whatever width the image leaves on the same row.
    Size titleSize = titleSizeWithin(content.width() - imageSize.width);
    // Image and title are centred as one block. In a 100-point content rect with a 20-point image
    // and a 40-point title, x is 50 - 30 = 20, so the image starts at 20 and the title at 40.
    double x = content.midX() - (imageSize.width + titleSize.width) / 2;

    if (m_imageView) {
        auto& insets = m_imageEdgeInsets;
        m_imageView->setImage(image);
        m_imageView->setHidden(image.isEmpty());
        // The insets move the frame rather than shrink it: left 10 and right 0 shift the image 5
        // points to the right.
        m_imageView->setFrame(Rect(x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height)
                                  .offset((insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2));
    }
    if (m_titleLabel) {
        auto& insets = m_titleEdgeInsets;
        m_titleLabel->setText(title);
        m_titleLabel->setTextColor(currentTitleColor());
        m_titleLabel->setHidden(title.empty());
        m_titleLabel->setFrame(
            Rect(x + imageSize.width, content.midY() - titleSize.height / 2, titleSize.width, titleSize.height)
                .offset((insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2));
    }
    setNeedsDisplay();
}

Size Button::sizeThatFits(Size) const
{
    // Uses the image's natural size and an unbounded title width plus the content insets, and
    // ignores the size offered.
    Size imageSize = currentImage().size();
    Size titleSize = titleSizeWithin(1e9);
    auto& insets = m_contentEdgeInsets;
    return { imageSize.width + titleSize.width + insets.left + insets.right,
        std::max(imageSize.height, titleSize.height) + insets.top + insets.bottom };
}

void Button::draw(GraphicsContext& context)
{
    Image background = currentBackgroundImage();
    // The background stretches over the whole bounds, ignoring the content insets.
    if (!background.isEmpty())
        context.drawImage(background, bounds(), ContentMode::ScaleToFill);
}

}
