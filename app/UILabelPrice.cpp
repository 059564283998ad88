/*
 * Builds one attributed text for each price label, with the price to pay in orange and the former
 * price struck through in grey. Both ranges are counted in UTF-16 units, so each yen sign counts
 * as one.
 */
#include "app/UILabelPrice.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"

namespace Price {

namespace {

    // The fullwidth yen sign, U+FFE5: one UTF-16 unit.
    constexpr const char* yen = "\xEF\xBF\xA5";

    // The same grey is used for both the text and the strike line of the former price.
    ui::Color struckGrey() { return ui::Color::rgb255(131, 131, 131); }

    // The current price over [0, currentLength), the former price over [formerLocation, +formerLength).
    void applyPrices(
        ui::Label& label, std::string text, size_t currentLength, size_t formerLocation, size_t formerLength)
    {
        ui::AttributedString attributed(std::move(text));
        ui::TextAttributes current;
        current.color = ui::Color::orange();
        attributed.addAttributes(0, currentLength, current);
        ui::TextAttributes former;
        former.color = struckGrey();
        former.strikethrough = true;
        former.strikethroughColor = struckGrey();
        attributed.addAttributes(formerLocation, formerLength, former);
        label.setAttributedText(std::move(attributed));
    }

}

void setNewPrice(ui::Label& label, const std::string& newPrice, const std::string& oldPrice)
{
    size_t n = ui::utf16Length(newPrice);
    size_t o = ui::utf16Length(oldPrice);
    // For example, new "12" and old "15" give "￥12  ￥15". The current range is [0, 3), the two
    // spaces sit at 3 and 4, and the former range starts at 5 with length 3.
    applyPrices(label, yen + newPrice + "  " + yen + oldPrice, n + 1, n + 3, o + 1);
}

void setSpecialPrice(ui::Label& label, const std::string& specialPrice, const std::string& originalPrice)
{
    size_t p = ui::utf16Length(specialPrice);
    size_t q = ui::utf16Length(originalPrice);
    // "特价:" and "原价:" are three units each, and the yen sign adds one. So the special range is p +
    // 4 long, the two spaces follow it, and the original range starts at p + 6 with length q + 4.
    applyPrices(label, "特价:" + (yen + specialPrice) + "  原价:" + yen + originalPrice, p + 4, p + 6, q + 4);
}

}
