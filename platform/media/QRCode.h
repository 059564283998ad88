#pragma once

#include "platform/ui/Image.h"

#include <optional>
#include <string>

namespace media {

// QR codes: made with libqrencode, read with ZXing.
class QRCode {
public:
    // A black-on-white code of the text, size × size pixels (larger when the code needs more), with a quiet
    // zone of four modules. Text beyond ASCII is marked as UTF-8 in the code. Empty for empty text or text
    // too long for a QR code.
    static ui::Image make(const std::string& text, int size);
    // The text of the first QR code in the picture; nothing without one, or when it holds no text.
    static std::optional<std::string> scan(const ui::Image& image);
};

}
