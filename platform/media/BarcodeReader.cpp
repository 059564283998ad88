/*
 * Turns a picture into one grey byte per pixel, hands it with the wanted formats to the loaded bar
 * code module, and gathers each code the module reports, through the collect callback, into
 * ScannedCode values. formatOf and typeOf translate between CodeType and the module's formats, and
 * textOf decides whether a code's bytes become text. An empty picture or an empty type list
 * returns before the module is loaded.
 */
#include "platform/media/BarcodeReader.h"

#include "platform/foundation/Utf8.h"
#include "platform/media/BarcodeLibrary.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace media {

namespace {

    // Code39 and Code39Mod43 share one module format, so asking for either reads both.
    unsigned formatOf(CodeType type)
    {
        switch (type) {
        case CodeType::QR:
            return BRELLISK_BARCODE_QR;
        case CodeType::UPCE:
            return BRELLISK_BARCODE_UPCE;
        case CodeType::Code39:
        case CodeType::Code39Mod43:
            return BRELLISK_BARCODE_CODE39;
        case CodeType::EAN13:
            return BRELLISK_BARCODE_EAN13;
        case CodeType::EAN8:
            return BRELLISK_BARCODE_EAN8;
        case CodeType::Code93:
            return BRELLISK_BARCODE_CODE93;
        case CodeType::Code128:
            return BRELLISK_BARCODE_CODE128;
        case CodeType::PDF417:
            return BRELLISK_BARCODE_PDF417;
        case CodeType::Aztec:
            return BRELLISK_BARCODE_AZTEC;
        }
        return 0;
    }

    // Scans allTypes in order, so the Code39 format always comes back as Code39 and never as
    // Code39Mod43; a format matching no entry gives nothing.
    std::optional<CodeType> typeOf(unsigned format)
    {
        for (auto type : BarcodeReader::allTypes()) {
            if (formatOf(type) == format)
                return type;
        }
        return std::nullopt;
    }

    // ZXing's weights for luminance (its RGBToLum): .299 R + .587 G + .114 B, rounded.
    uint8_t luminanceOf(unsigned red, unsigned green, unsigned blue)
    {
        // The weights sum to 1024, so white stays white: (1024 * 255 + 512) >> 10 is 255.
        return static_cast<uint8_t>((306 * red + 601 * green + 117 * blue + 0x200) >> 10);
    }

    // Luminance of premultiplied ARGB pixels laid over white, as a transparent picture shows on screen.
    std::vector<uint8_t> luminance(const ui::Image& image)
    {
        auto& pixels = image.pixels();
        std::vector<uint8_t> out(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t p = pixels[i];
            unsigned alpha = p >> 24;
            // Adding 255 - alpha is the white backdrop's share: a transparent pixel (0,0,0,0)
            // becomes 255 in each channel, and black at alpha 128 becomes 127.
            unsigned red = ((p >> 16) & 0xFF) + 255 - alpha;
            unsigned green = ((p >> 8) & 0xFF) + 255 - alpha;
            unsigned blue = (p & 0xFF) + 255 - alpha;
            out[i] = luminanceOf(std::min(red, 255u), std::min(green, 255u), std::min(blue, 255u));
        }
        return out;
    }

    constexpr int utf8Eci = 26;

    std::optional<std::string> textOf(const BrelliskBarcode& code)
    {
        if (!code.holdsText)
            return std::nullopt;
        // The raw content is checked before the decoded text: with ECI marks only its UTF-8 parts
        // must be well-formed, without them all of it; a failing check leaves the code with no
        // text.
        std::string_view content(code.content, code.contentSize);
        bool wellFormed
            = code.marked ? BarcodeReader::markedUtf8PartsAreWellFormed(content) : foundation::isValidUtf8(content);
        if (!wellFormed)
            return std::nullopt;
        std::string text(code.text, code.textSize);
        if (!foundation::isValidUtf8(text))
            return std::nullopt;
        return text;
    }

    void collect(const BrelliskBarcode* code, void* context)
    {
        // The module calls this once for each code found, with context pointing at read's vector;
        // a code whose format has no CodeType is dropped.
        if (auto type = typeOf(code->format))
            static_cast<std::vector<ScannedCode>*>(context)->push_back({ *type, textOf(*code) });
    }

}

bool BarcodeReader::markedUtf8PartsAreWellFormed(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes[0] == ']')
        bytes.remove_prefix(3);
    // Content before the first mark counts as UTF-8, so unmarked content is checked as a whole.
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
        // A lone backslash must be followed by six digits; a trailing "\" or "\12a456" makes the
        // whole content fail.
        if (at + 6 >= bytes.size() || !std::all_of(bytes.begin() + at + 1, bytes.begin() + at + 7, [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
        // Each part is checked when the next mark ends it; "\000003", for one, switches to ECI 3,
        // whose part is then not checked.
        if (!partIsWellFormed())
            return false;
        eci = std::stoi(std::string(bytes.substr(at + 1, 6)));
        part.clear();
        at += 6;
    }
    // The last part has no closing mark and is checked here.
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
    const auto* barcodes = BarcodeLibrary::load();
    if (!barcodes)
        return {};
    unsigned formats = 0;
    for (auto type : types)
        formats |= formatOf(type);
    auto lum = luminance(image);
    std::vector<ScannedCode> codes;
    // A nonzero answer from the module discards every code collected so far.
    if (barcodes->read(lum.data(), image.pixelWidth(), image.pixelHeight(), formats, collect, &codes) != 0)
        return {};
    return codes;
}

}
