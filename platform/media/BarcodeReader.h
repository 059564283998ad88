#pragma once

#include "platform/media/CodeType.h"
#include "platform/ui/Image.h"

#include <vector>

namespace media {

// Reads QR and bar codes in a picture with ZXing. Text without a declared character set is read as UTF-8.
class BarcodeReader {
public:
    // Every code of the given kinds found in the picture; none for an empty picture.
    static std::vector<ScannedCode> read(const ui::Image& image, const std::vector<CodeType>& types);
    static const std::vector<CodeType>& allTypes();
};

}
