#include "platform/media/BarcodeLibrary.h"

#include "platform/foundation/DynamicLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramFolder.h"

#include <string>

#ifndef BRELLISK_BARCODE_MODULE
#    define BRELLISK_BARCODE_MODULE "brellisk-barcodes.so"
#endif

namespace media {

namespace {

    bool fill(BarcodeLibrary& barcodes, std::string& error)
    {
#if defined(BRELLISK_LINKED_LIBRARIES)
        // Sanitizer builds link the module's function and ZXing at start, as they do libcurl (see CurlLibrary.cpp).
        barcodes.read = &::brellisk_read_barcodes;
        (void)error;
#else
        // The module is ours and sits beside the program (and the app module, which the launcher loads from that
        // folder only): never looked for where the environment or the working directory could point.
        auto folder = foundation::programFolder();
        if (folder.empty()) {
            error = "cannot load the bar code module: the program's own folder is unknown";
            return false;
        }
        auto path = (folder / BRELLISK_BARCODE_MODULE).string();
        auto library = foundation::DynamicLibrary::open(path, { path.c_str() }, error);
        if (!library || !library->bind(barcodes.read, "brellisk_read_barcodes", error))
            return false;
#endif
        return true;
    }

    bool fillOrLog(BarcodeLibrary& barcodes, std::string& error)
    {
        if (fill(barcodes, error))
            return true;
        foundation::Log::error("No bar or QR code can be read: " + error);
        return false;
    }

}

const BarcodeLibrary* BarcodeLibrary::load()
{
    std::string error;
    return foundation::loadOnce<BarcodeLibrary>(fillOrLog, error);
}

}
