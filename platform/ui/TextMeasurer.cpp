#include "platform/ui/TextMeasurer.h"

#include "platform/ui/PangoTextMeasurer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ui {

namespace {

    std::mutex s_sharedMutex;
    std::shared_ptr<TextMeasurer> s_shared;

    // The code point at offset and the bytes it takes; a stray byte stands for itself.
    std::pair<char32_t, size_t> decode(const std::string& text, size_t offset)
    {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        unsigned char lead = byte(offset);
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || offset + length > text.size())
            return { lead, 1 };
        char32_t code = lead & (0x3F >> (length - 1));
        for (size_t i = 1; i < length; ++i) {
            if ((byte(offset + i) & 0xC0) != 0x80)
                return { lead, 1 };
            code = (code << 6) | (byte(offset + i) & 0x3F);
        }
        return { code, length };
    }

    // East Asian wide and full-width characters.
    bool isWide(char32_t c)
    {
        return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F)
            || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
            || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    }

}

const TextMeasurer& TextMeasurer::shared()
{
    std::lock_guard lock(s_sharedMutex);
    if (!s_shared)
        s_shared = std::make_shared<PangoTextMeasurer>();
    return *s_shared;
}

// Null puts the pango measurer back.
void TextMeasurer::setShared(std::shared_ptr<TextMeasurer> measurer)
{
    std::lock_guard lock(s_sharedMutex);
    s_shared = std::move(measurer);
}

Size FixedTextMeasurer::measure(const std::string& text, const Font& font, double maxWidth, int maxLines) const
{
    if (text.empty())
        return {};
    double narrow = m_advance * font.size;
    std::vector<double> lines { 0 };
    for (size_t offset = 0; offset < text.size();) {
        auto [code, bytes] = decode(text, offset);
        offset += bytes;
        if (code == '\n') {
            lines.push_back(0);
            continue;
        }
        double advance = isWide(code) ? 2 * narrow : narrow;
        if (maxWidth > 0 && lines.back() > 0 && lines.back() + advance > maxWidth)
            lines.push_back(0);
        lines.back() += advance;
    }
    if (maxLines > 0 && lines.size() > static_cast<size_t>(maxLines))
        lines.resize(maxLines);
    double width = *std::max_element(lines.begin(), lines.end());
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    return { width, lines.size() * lineHeight(font) };
}

}
