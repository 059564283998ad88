/*
 * Puts ZXing's ReadBarcodes behind the C entry point brellisk_read_barcodes. The caller's bit set
 * is turned into ZXing formats through the zxingFormats table, and the luminance buffer is wrapped
 * in an ImageView. Each valid result of a format in the table goes to the callback as a
 * BrelliskBarcode whose pointers refer to locals of that loop pass.
 */
#include "platform/media/main/BarcodeModule.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <array>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::pair<unsigned, ZXing::BarcodeFormat>, 9> zxingFormats { {
    { BRELLISK_BARCODE_QR, ZXing::BarcodeFormat::QRCode },
    { BRELLISK_BARCODE_UPCE, ZXing::BarcodeFormat::UPCE },
    { BRELLISK_BARCODE_CODE39, ZXing::BarcodeFormat::Code39 },
    { BRELLISK_BARCODE_EAN13, ZXing::BarcodeFormat::EAN13 },
    { BRELLISK_BARCODE_EAN8, ZXing::BarcodeFormat::EAN8 },
    { BRELLISK_BARCODE_CODE93, ZXing::BarcodeFormat::Code93 },
    { BRELLISK_BARCODE_CODE128, ZXing::BarcodeFormat::Code128 },
    { BRELLISK_BARCODE_PDF417, ZXing::BarcodeFormat::PDF417 },
    { BRELLISK_BARCODE_AZTEC, ZXing::BarcodeFormat::Aztec },
} };

// 0 for a format that the module does not report.
unsigned moduleFormatOf(ZXing::BarcodeFormat format)
{
    for (auto [bit, zxing] : zxingFormats) {
        if (zxing == format)
            return bit;
    }
    return 0;
}

bool holdsText(ZXing::ContentType type)
{
    return type != ZXing::ContentType::Binary && type != ZXing::ContentType::Mixed
        && type != ZXing::ContentType::UnknownECI;
}

}

extern "C" int brellisk_read_barcodes(
    const uint8_t* luminance, int width, int height, unsigned formats, BrelliskBarcodeFound found, void* context)
{
    try {
        ZXing::DecodeHints hints;
        ZXing::BarcodeFormats wanted;
        // Bits of formats that have no entry in the table are ignored.
        for (auto [bit, zxing] : zxingFormats) {
            if (formats & bit)
                wanted |= zxing;
        }
        hints.setFormats(wanted);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        // Bytes that carry no character set switch are read as UTF-8.
        hints.setCharacterSet("UTF-8");
        ZXing::ImageView view(luminance, width, height, ZXing::ImageFormat::Lum);
        for (auto& result : ZXing::ReadBarcodes(view, hints)) {
            unsigned format = moduleFormatOf(result.format());
            // Results that are not valid, or whose format is missing from the table, are never
            // reported.
            if (!result.isValid() || format == 0)
                continue;
            BrelliskBarcode code { format, holdsText(result.contentType()), result.hasECI(), nullptr, 0, nullptr, 0 };
            ZXing::ByteArray content;
            std::string text;
            if (code.holdsText) {
                // A marked code hands over bytesECI, so the caller sees the character set switches
                // laid out as BrelliskBarcode describes.
                content = code.marked ? result.bytesECI() : result.bytes();
                text = result.text();
                code.content = reinterpret_cast<const char*>(content.data());
                code.contentSize = content.size();
                code.text = text.data();
                code.textSize = text.size();
            }
            // content and text live until the end of this pass, so the pointers hold only while
            // found runs.
            found(&code, context);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
