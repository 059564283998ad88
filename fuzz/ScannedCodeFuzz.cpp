// Reads any bytes as the content of a scanned code: the check that its UTF-8 parts are well-formed, over the
// content with its character-set switches; and short printable texts made into a QR picture and scanned
// back, which must give the text again.
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"
#include "platform/media/BarcodeReader.h"
#include "platform/media/QRCode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string content(reinterpret_cast<const char*>(data), size);
    bool wellFormed = media::BarcodeReader::markedUtf8PartsAreWellFormed(content);
    // Content without switches is one UTF-8 part.
    if (content.find('\\') == std::string::npos && !content.starts_with("]")
        && wellFormed != foundation::isValidUtf8(content))
        std::abort();
    // Behind a symbology prefix, a literal backslash doubled changes nothing.
    std::string doubled = "]Q1";
    for (char c : content)
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    if (media::BarcodeReader::markedUtf8PartsAreWellFormed(doubled) != foundation::isValidUtf8(content))
        std::abort();

    // Decoding a picture is slow: only a short text, and only a quarter of the inputs.
    if (size < 2 || size > 33 || data[0] % 4 != 0)
        return 0;
    std::string text(content, 1);
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return 0;
    }
    if (!foundation::isValidUtf8(text))
        return 0;
    auto picture = media::QRCode::make(text, 160);
    if (picture.isEmpty() || media::QRCode::scan(picture) != text)
        std::abort();
    return 0;
}
