#pragma once

#include "platform/media/CodeType.h"
#include "platform/ui/Image.h"

#include <string_view>
#include <vector>

namespace media {

// Reads QR and bar codes in a picture with ZXing, in the bar code module loaded by the first read (BarcodeLibrary);
// none are found when it cannot be loaded. Text without a declared character set is read as UTF-8.
class BarcodeReader {
public:
    // Every code of the given kinds found in the picture; none for an empty picture.
    static std::vector<ScannedCode> read(const ui::Image& image, const std::vector<CodeType>& types);
    static const std::vector<CodeType>& allTypes();
    // Whether every part of a code's content that is taken as UTF-8 (unmarked parts, and parts marked UTF-8)
    // is well-formed. The content comes with its ECI switches: a symbology prefix "]xy", then a backslash and
    // six digits before each marked part, and a doubled backslash for a literal one. ZXing drops what it
    // cannot convert, so a code of other bytes would otherwise come out as a shortened text.
    static bool markedUtf8PartsAreWellFormed(std::string_view bytes);
};

}
