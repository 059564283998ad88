/*
 * Holds the view-side helpers of Common: toasts, alerts, text measuring, constraint edits, rows of
 * tags and image scaling. Both tag-row builders share layTagRow, which measures each text through
 * labelDemandWidthWithText and places the tag that the caller's lambda makes. Image scaling
 * resamples in two passes: each source row is resized to the target width, then each column of
 * that intermediate buffer is resized to the target height, both through resampleLine.
 */
#include "app/AppToast.h"
#include "app/Common.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

#include <array>
#include <cmath>

namespace {

// Each tag of a row: its frame, text and looks; the caller makes the element.
template<class MakeTag>
void layTagRow(const std::vector<std::string>& texts, ui::View& container, double viewHeight, double maxWidth,
    double tagHeight, double margin, double additionalWidth, const ui::Font& font, MakeTag makeTag)
{
    // The subview list is copied first, so that removing each subview does not change the list
    // being walked.
    for (auto& subview : std::vector(container.subviews()))
        subview->removeFromSuperview();
    double x = 0;
    for (size_t index = 0; index < texts.size(); ++index) {
        double width = Common::labelDemandWidthWithText(texts[index], font, { maxWidth, tagHeight });
        // Example: maxWidth 200, additionalWidth 10, margin 8, text widths 50, 60, 80: the first
        // tag takes 0–60 and x becomes 68, the second 68–138 and x becomes 146, and the third
        // would end at 236, so it and every later text are dropped, even a shorter one that would
        // fit.
        if (x + width + additionalWidth > maxWidth)
            break;
        std::shared_ptr<ui::View> tag
            = makeTag(index, ui::Rect(x, (viewHeight - tagHeight) / 2, width + additionalWidth, tagHeight));
        tag->setBorderWidth(0.5);
        tag->setCornerRadius(2);
        container.addSubview(tag);
        x += width + additionalWidth + margin;
    }
}

// Resamples one line of premultiplied ARGB: averages the covered source pixels when shrinking,
// interpolates between neighbours when growing.
void resampleLine(const uint32_t* source, size_t sourceCount, size_t sourceStride, uint32_t* target, size_t targetCount,
    size_t targetStride)
{
    // Splits a pixel into its four bytes, highest first; pack shifts them back in the same order,
    // so each channel returns to its own byte.
    auto channels = [](uint32_t pixel) {
        return std::array<double, 4> { double(pixel >> 24 & 0xFF), double(pixel >> 16 & 0xFF),
            double(pixel >> 8 & 0xFF), double(pixel & 0xFF) };
    };
    auto pack = [](const std::array<double, 4>& c) {
        uint32_t pixel = 0;
        for (double value : c)
            pixel = pixel << 8 | static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
        return pixel;
    };
    double ratio = double(sourceCount) / double(targetCount);
    for (size_t i = 0; i < targetCount; ++i) {
        std::array<double, 4> sum {};
        // Shrinking (or the same size) is a box filter. With 3 source pixels and 2 target pixels
        // the ratio is 1.5, so target 0 covers [0,1.5): pixel 0 has weight 1 and pixel 1 has
        // weight 0.5, and the sum is divided by 1.5.
        if (ratio >= 1) {
            double from = i * ratio;
            double to = from + ratio;
            // The bound s < sourceCount stops floating-point overshoot on the last target pixel
            // from reading past the line.
            for (auto s = static_cast<size_t>(from); s < sourceCount && double(s) < to; ++s) {
                double weight = std::min(to, double(s + 1)) - std::max(from, double(s));
                auto c = channels(source[s * sourceStride]);
                for (size_t k = 0; k < 4; ++k)
                    sum[k] += c[k] * weight;
            }
            for (auto& value : sum)
                value /= ratio;
        } else {
            // Growing maps pixel centres onto the source. With 2 source pixels and 4 targets
            // (ratio 0.5), the positions are −0.25→0, 0.25, 0.75 and 1.25→1. The clamp makes the
            // edge targets copy the edge pixels.
            double position = std::clamp((i + 0.5) * ratio - 0.5, 0.0, double(sourceCount - 1));
            auto left = static_cast<size_t>(position);
            size_t right = std::min(left + 1, sourceCount - 1);
            double share = position - double(left);
            auto a = channels(source[left * sourceStride]);
            auto b = channels(source[right * sourceStride]);
            for (size_t k = 0; k < 4; ++k)
                sum[k] = a[k] * (1 - share) + b[k] * share;
        }
        // The strides let the same code walk a row (stride 1) or a column of a row-major buffer
        // (stride equal to the row width).
        target[i * targetStride] = pack(sum);
    }
}

}

void Common::showBottomToast(const std::string& text) { AppToast::shareInstance()->showToastWith(text, 1); }

void Common::showRefusedToast(const std::optional<std::string>& reply, const std::string& actionFailed)
{
    showBottomToast(refusalReason(reply).value_or(actionFailed));
}

void Common::showCenterToast(const std::string& text) { AppToast::shareInstance()->showToastWith(text, 0); }

void Common::showNoticeAlertView(const std::string& message) { showNoticeAlertView("温馨提示", message); }

void Common::showNoticeAlertView(const std::string& title, const std::string& message)
{
    // The alert keeps itself alive while it is shown.
    auto alert = std::make_shared<ui::AlertView>(
        title, message, std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string>());
    alert->show();
}

double Common::labelDemandHeightWithText(const std::string& text, const ui::Font& font, ui::Size size)
{
    return labelDemandRectWithText(text, font, size).height();
}

double Common::labelDemandWidthWithText(const std::string& text, const ui::Font& font, ui::Size size)
{
    return labelDemandRectWithText(text, font, size).width();
}

// The bounding height does not cut the text short: the caller learns how much it needs.
ui::Rect Common::labelDemandRectWithText(const std::string& text, const ui::Font& font, ui::Size size)
{
    ui::Size needed = ui::TextMeasurer::shared().measure(text, font, size.width, 0);
    return { 0, 0, needed.width, needed.height };
}

void Common::updateLayout(ui::View& view, ui::LayoutAttribute attribute, double constant)
{
    auto value = static_cast<int>(attribute);
    auto parent = view.superview();
    // Attributes whose enum values are 1 to 5 are looked up on the superview. A view with no
    // superview then has no holder, and the call does nothing.
    ui::View* holder = value >= 1 && value <= 5 ? parent.get() : &view;
    if (!holder)
        return;
    bool changed = false;
    for (auto& constraint : holder->constraints()) {
        // Only constraints whose first item is this view are changed; a constraint that names the
        // view only as its second item is left alone.
        if (constraint.firstItem.lock().get() != &view || constraint.firstAttribute != attribute)
            continue;
        constraint.constant = constant;
        changed = true;
    }
    if (!changed)
        return;
    // The holder is marked for layout and then laid out at once, so the new constants apply before
    // this call returns.
    holder->setNeedsLayout();
    holder->layoutIfNeeded();
}

void Common::setRoundBorder(ui::View& view, double borderWidth, double cornerRadius, const ui::Color& borderColor)
{
    view.setBorderWidth(borderWidth);
    view.setCornerRadius(cornerRadius);
    view.setBorderColor(borderColor);
    view.setClipsToBounds(true);
}

void Common::insertLabelForStrings(const std::vector<std::string>& texts, ui::View& view, double viewHeight,
    double maxWidth, double labelHeight, double labelMargin, double additionalWidth, const ui::Font& font,
    const ui::Color& borderColor, const ui::Color& textColor)
{
    layTagRow(texts, view, viewHeight, maxWidth, labelHeight, labelMargin, additionalWidth, font,
        [&](size_t index, const ui::Rect& frame) {
            auto label = ui::make<ui::Label>(frame);
            label->setText(texts[index]);
            label->setFont(font);
            label->setTextColor(textColor);
            label->setTextAlignment(ui::TextAlignment::Center);
            label->setBorderColor(borderColor);
            return label;
        });
}

std::vector<std::shared_ptr<ui::Button>> Common::insertButtonForStrings(const std::vector<std::string>& texts,
    ui::View& view, double viewHeight, double maxWidth, double buttonHeight, double buttonMargin,
    double additionalWidth, const ui::Font& font, const ui::Color& borderColor, const ui::Color& textColor)
{
    std::vector<std::shared_ptr<ui::Button>> buttons;
    layTagRow(texts, view, viewHeight, maxWidth, buttonHeight, buttonMargin, additionalWidth, font,
        [&](size_t index, const ui::Rect& frame) {
            auto button = ui::Button::make(frame);
            button->setTitle(texts[index], ui::Normal);
            button->titleLabel()->setFont(font);
            button->setTitleColor(textColor, ui::Normal);
            button->setBorderColor(borderColor);
            // The row stops at the first tag that does not fit, so the tags are always 0, 1, 2 …
            // in order and match each button's position in the returned vector.
            button->setTag(static_cast<int>(index));
            buttons.push_back(button);
            return button;
        });
    return buttons;
}

std::optional<ui::Image> Common::imageCompressForWidth(const ui::Image& image, double targetWidth)
{
    ui::Size size = image.size();
    // The height keeps the aspect ratio: a 400×300 image at width 200 becomes 200×150. A zero
    // source width gives height 0, which the check below rejects.
    double targetHeight = size.width > 0 ? size.height * targetWidth / size.width : 0;
    // A non-finite width or height becomes 0 and so fails the check instead of overflowing lround.
    long width = std::isfinite(targetWidth) ? std::lround(targetWidth) : 0;
    long height = std::isfinite(targetHeight) ? std::lround(targetHeight) : 0;
    // Bounded so that a mistaken width cannot ask for gigabytes.
    constexpr long maxSide = 16384;
    if (image.isEmpty() || width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        foundation::Log::warning("scale image fail");
        return std::nullopt;
    }

    // The target size comes from the image's size, but resampling reads its pixel grid. For
    // example, a 100×50 image at scale 2 has 200×100 pixels, and scaling it to width 100 produces
    // 100×50 pixels.
    auto sourceWidth = static_cast<size_t>(image.pixelWidth());
    auto sourceHeight = static_cast<size_t>(image.pixelHeight());
    auto w = static_cast<size_t>(width);
    auto h = static_cast<size_t>(height);
    const auto& source = image.pixels();
    // The first pass writes a buffer that is already the target width but still the source height.
    std::vector<uint32_t> rows(w * sourceHeight);
    for (size_t y = 0; y < sourceHeight; ++y)
        resampleLine(&source[y * sourceWidth], sourceWidth, 1, &rows[y * w], w, 1);
    std::vector<uint32_t> scaled(w * h);
    // Starting at &rows[x] with stride w walks column x down the intermediate buffer and writes
    // column x of the result.
    for (size_t x = 0; x < w; ++x)
        resampleLine(&rows[x], sourceHeight, w, &scaled[x], h, w);
    return ui::Image::fromPixels(static_cast<int>(w), static_cast<int>(h), std::move(scaled), 1);
}
