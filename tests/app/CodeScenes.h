#pragma once

#include "platform/ui/Image.h"

#include <algorithm>
#include <string>
#include <vector>

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

// Pictures for the camera: bar codes drawn by ZXing's own writer (so that the reader is checked against an
// independent maker), and camera frames with codes placed on them.
namespace codescenes {

inline ui::Image solid(int width, int height, uint32_t argb)
{
    return ui::Image::fromPixels(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

// Each module drawn as scaleX × scaleY pixels, black on white, with a quiet zone of ten modules.
inline ui::Image barcode(ZXing::BarcodeFormat format, const std::string& text, int scaleX = 2, int scaleY = 2)
{
    auto matrix = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, 0, 0);
    int width = matrix.width() * scaleX;
    int height = matrix.height() * scaleY;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = matrix.get(x / scaleX, y / scaleY) ? 0xFF000000 : 0xFFFFFFFF;
    }
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

inline ui::Image ean13(const std::string& digits) { return barcode(ZXing::BarcodeFormat::EAN13, digits, 3, 80); }
// Rows of PDF417 are drawn four times as high as a module is wide, as printers do.
inline ui::Image pdf417(const std::string& text) { return barcode(ZXing::BarcodeFormat::PDF417, text, 2, 8); }
inline ui::Image aztec(const std::string& text) { return barcode(ZXing::BarcodeFormat::Aztec, text, 3, 3); }

struct Placed {
    ui::Image picture;
    int x;
    int y;
};

// A grey-white camera frame with the pictures laid on it at their places (clipped to the frame).
inline ui::Image cameraFrame(int width, int height, const std::vector<Placed>& placed)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFF4F4F0);
    for (auto& [picture, left, top] : placed) {
        auto& source = picture.pixels();
        for (int y = 0; y < picture.pixelHeight(); ++y) {
            for (int x = 0; x < picture.pixelWidth(); ++x) {
                int tx = left + x;
                int ty = top + y;
                if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                    continue;
                pixels[static_cast<size_t>(ty) * width + tx]
                    = source[static_cast<size_t>(y) * picture.pixelWidth() + x];
            }
        }
    }
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

// A text of the given length that uses the characters coupon codes and links do.
inline std::string longText(size_t length)
{
    std::string text;
    for (int i = 0; text.size() < length; ++i)
        text += "COUPON-" + std::to_string(i * 7919 % 10007) + "/ab+cd=;";
    text.resize(length);
    return text;
}

}
