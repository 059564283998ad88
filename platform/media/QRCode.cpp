/*
 * Draws QR codes into pixel images with libqrencode, loaded on first use, and reads them through
 * BarcodeReader limited to QR. make builds the input (byte mode, level M, automatic version, an
 * ECI header for text beyond ASCII) and encodes it. It then paints each dark module as a square of
 * pixels, centred in a white square image. A failure at any step gives an empty image.
 */
#include "platform/media/QRCode.h"

#include "platform/foundation/Log.h"
#include "platform/media/BarcodeReader.h"
#include "platform/media/QrencodeLibrary.h"

#include <algorithm>
#include <memory>

namespace media {

namespace {

    constexpr int quietZone = 4;
    constexpr unsigned utf8Eci = 26;

    using Input = std::unique_ptr<QRinput, decltype(&QRinput_free)>;
    using Code = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

    bool isAscii(const std::string& text)
    {
        return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    }

}

ui::Image QRCode::make(const std::string& text, int size)
{
    if (text.empty())
        return {};
    std::string error;
    const auto* qrencode = QrencodeLibrary::load(error);
    if (!qrencode) {
        foundation::Log::error("QRCode: " + error);
        return {};
    }
    // Version 0 lets libqrencode pick the smallest version that fits. The unique_ptr frees the
    // input on every return below.
    Input input(qrencode->QRinput_new2(0, QR_ECLEVEL_M), qrencode->QRinput_free);
    if (!input)
        return {};
    // Readers guess the character set of unmarked bytes, and guess wrong for Chinese: say it is UTF-8.
    if (!isAscii(text) && qrencode->QRinput_appendECIheader(input.get(), utf8Eci) != 0)
        return {};
    if (qrencode->QRinput_append(
            input.get(), QR_MODE_8, static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()))
        != 0)
        return {};
    Code code(qrencode->QRcode_encodeInput(input.get()), qrencode->QRcode_free);
    if (!code) {
        foundation::Log::warning("QRCode: the text does not fit in a QR code");
        return {};
    }

    // Example: a 25-module code and size 200 give modules 33, moduleSize 6, side max(200, 198) =
    // 200 and offset 1 + 24 = 25. With size 20, moduleSize is 1 and side grows to 33.
    int modules = code->width + 2 * quietZone;
    int moduleSize = std::max(1, size / modules);
    int side = std::max(size, modules * moduleSize);
    int offset = (side - modules * moduleSize) / 2 + quietZone * moduleSize;
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, 0xFFFFFFFF);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // In libqrencode's module bytes the lowest bit marks a dark module, and the other bits
            // are ignored.
            if (!(code->data[row * code->width + column] & 1))
                continue;
            for (int y = 0; y < moduleSize; ++y) {
                auto* line = &pixels[static_cast<size_t>(offset + row * moduleSize + y) * side];
                std::fill_n(line + offset + column * moduleSize, moduleSize, 0xFF000000);
            }
        }
    }
    return ui::Image::fromPixels(side, side, std::move(pixels));
}

std::optional<std::string> QRCode::scan(const ui::Image& image)
{
    // Only the first QR code reported is used. Without one the answer is an empty optional.
    auto codes = BarcodeReader::read(image, { CodeType::QR });
    if (codes.empty())
        return std::nullopt;
    return codes.front().text;
}

}
