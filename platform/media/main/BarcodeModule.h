#pragma once

// The bar code module, brellisk-barcodes.so: ZXing's reader behind one C function, so that ZXing (a C++ library,
// whose functions cannot be taken by name) is loaded with the first picture read rather than at every start.
// The sanitizer builds link the same function into the program (media::BarcodeLibrary).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The kinds of code, as bits of a set.
enum BrelliskBarcodeFormat {
    BRELLISK_BARCODE_QR = 1 << 0,
    BRELLISK_BARCODE_UPCE = 1 << 1,
    BRELLISK_BARCODE_CODE39 = 1 << 2,
    BRELLISK_BARCODE_EAN13 = 1 << 3,
    BRELLISK_BARCODE_EAN8 = 1 << 4,
    BRELLISK_BARCODE_CODE93 = 1 << 5,
    BRELLISK_BARCODE_CODE128 = 1 << 6,
    BRELLISK_BARCODE_PDF417 = 1 << 7,
    BRELLISK_BARCODE_AZTEC = 1 << 8,
};

// One code found. Content and text are given for a code that holds text only; they belong to the module and last
// until the callback returns.
struct BrelliskBarcode {
    unsigned format; // one BRELLISK_BARCODE_ bit
    int holdsText; // 0 when the reader takes the content for binary, mixed, or in an unknown character set
    int marked; // 1 when the content carries its character set switches (ECI): a symbology prefix "]xy", then a
                // backslash and six digits before each marked part, and a doubled backslash for a literal one
    const char* content; // the code's bytes as stored
    size_t contentSize;
    const char* text; // the content in UTF-8, as the reader converted it
    size_t textSize;
};

typedef void (*BrelliskBarcodeFound)(const struct BrelliskBarcode* code, void* context);

// Reads every valid code of the given formats in a picture of 8-bit luminance, width × height pixels row by row,
// and calls found for each. Answers 0, or -1 when reading failed (what was reported before is then to be dropped).
__attribute__((visibility("default"))) int brellisk_read_barcodes(
    const uint8_t* luminance, int width, int height, unsigned formats, BrelliskBarcodeFound found, void* context);

#ifdef __cplusplus
}
#endif
