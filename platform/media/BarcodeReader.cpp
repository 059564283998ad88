#include "platform/media/BarcodeReader.h"

#include "platform/foundation/Utf8.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace media {

namespace {

    ZXing::BarcodeFormat formatOf(CodeType type)
    {
        switch (type) {
        case CodeType::QR:
            return ZXing::BarcodeFormat::QRCode;
        case CodeType::UPCE:
            return ZXing::BarcodeFormat::UPCE;
        case CodeType::Code39:
        case CodeType::Code39Mod43:
            return ZXing::BarcodeFormat::Code39;
        case CodeType::EAN13:
            return ZXing::BarcodeFormat::EAN13;
        case CodeType::EAN8:
            return ZXing::BarcodeFormat::EAN8;
        case CodeType::Code93:
            return ZXing::BarcodeFormat::Code93;
        case CodeType::Code128:
            return ZXing::BarcodeFormat::Code128;
        case CodeType::PDF417:
            return ZXing::BarcodeFormat::PDF417;
        case CodeType::Aztec:
            return ZXing::BarcodeFormat::Aztec;
        }
        return ZXing::BarcodeFormat::None;
    }

    std::optional<CodeType> typeOf(ZXing::BarcodeFormat format)
    {
        for (auto type : BarcodeReader::allTypes()) {
            if (formatOf(type) == format)
                return type;
        }
        return std::nullopt;
    }

    // Luminance of premultiplied ARGB pixels laid over white, as a transparent picture shows on screen.
    std::vector<uint8_t> luminance(const ui::Image& image)
    {
        auto& pixels = image.pixels();
        std::vector<uint8_t> out(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t p = pixels[i];
            unsigned alpha = p >> 24;
            unsigned red = ((p >> 16) & 0xFF) + 255 - alpha;
            unsigned green = ((p >> 8) & 0xFF) + 255 - alpha;
            unsigned blue = (p & 0xFF) + 255 - alpha;
            out[i] = ZXing::RGBToLum(std::min(red, 255u), std::min(green, 255u), std::min(blue, 255u));
        }
        return out;
    }

    constexpr int utf8Eci = 26;

    bool utf8PartsAreWellFormed(const ZXing::Result& result)
    {
        const auto& raw = result.bytes();
        if (!result.hasECI())
            return foundation::isValidUtf8(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
        auto marked = result.bytesECI();
        return BarcodeReader::markedUtf8PartsAreWellFormed(
            std::string_view(reinterpret_cast<const char*>(marked.data()), marked.size()));
    }

    std::optional<std::string> textOf(const ZXing::Result& result)
    {
        switch (result.contentType()) {
        case ZXing::ContentType::Binary:
        case ZXing::ContentType::Mixed:
        case ZXing::ContentType::UnknownECI:
            return std::nullopt;
        default:
            break;
        }
        if (!utf8PartsAreWellFormed(result))
            return std::nullopt;
        auto text = result.text();
        if (!foundation::isValidUtf8(text))
            return std::nullopt;
        return text;
    }

}

bool BarcodeReader::markedUtf8PartsAreWellFormed(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes[0] == ']')
        bytes.remove_prefix(3);
    int eci = utf8Eci;
    std::string part;
    auto partIsWellFormed = [&] { return eci != utf8Eci || foundation::isValidUtf8(part); };
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\\') {
            part += bytes[at];
            continue;
        }
        if (at + 1 < bytes.size() && bytes[at + 1] == '\\') {
            part += '\\';
            ++at;
            continue;
        }
        if (at + 6 >= bytes.size() || !std::all_of(bytes.begin() + at + 1, bytes.begin() + at + 7, [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
        if (!partIsWellFormed())
            return false;
        eci = std::stoi(std::string(bytes.substr(at + 1, 6)));
        part.clear();
        at += 6;
    }
    return partIsWellFormed();
}

const std::vector<CodeType>& BarcodeReader::allTypes()
{
    static const std::vector<CodeType> types { CodeType::QR, CodeType::UPCE, CodeType::Code39, CodeType::Code39Mod43,
        CodeType::EAN13, CodeType::EAN8, CodeType::Code93, CodeType::Code128, CodeType::PDF417, CodeType::Aztec };
    return types;
}

std::vector<ScannedCode> BarcodeReader::read(const ui::Image& image, const std::vector<CodeType>& types)
{
    if (image.isEmpty() || types.empty())
        return {};
    ZXing::BarcodeFormats formats;
    for (auto type : types)
        formats |= formatOf(type);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setCharacterSet("UTF-8");

    auto lum = luminance(image);
    ZXing::ImageView view(lum.data(), image.pixelWidth(), image.pixelHeight(), ZXing::ImageFormat::Lum);
    std::vector<ScannedCode> codes;
    for (auto& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        if (auto type = typeOf(result.format()))
            codes.push_back({ *type, textOf(result) });
    }
    return codes;
}

}
