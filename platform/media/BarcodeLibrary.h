#pragma once

#include "platform/media/main/BarcodeModule.h"

namespace media {

// The bar code module (brellisk-barcodes.so, see main/BarcodeModule.h), loaded by the first picture read: only
// the code scanner and a QR pass read one, and ZXing behind it costs every start its loading and static set-up.
class BarcodeLibrary {
public:
    // The loaded module, or nullptr when it cannot be loaded (the reason is logged once). Safe from any thread.
    static const BarcodeLibrary* load();

    decltype(&::brellisk_read_barcodes) read { nullptr };
};

}
