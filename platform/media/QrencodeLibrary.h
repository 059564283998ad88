#pragma once

#include <qrencode.h>
#include <string>

namespace media {

// The libqrencode functions the QR code maker calls, by their own names.
// clang-format off
#define BRELLISK_QRENCODE_FUNCTIONS(X)                                                                          \
    X(QRinput_new2) X(QRinput_free) X(QRinput_appendECIheader) X(QRinput_append) X(QRcode_encodeInput)         \
    X(QRcode_free)
// clang-format on

// libqrencode, loaded by the first QR code made: only visitor passes and the door's pass draw one.
class QrencodeLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded. Safe from any thread.
    static const QrencodeLibrary* load(std::string& error);

#define BRELLISK_QRENCODE_MEMBER(name) decltype(&::name) name { nullptr };
    BRELLISK_QRENCODE_FUNCTIONS(BRELLISK_QRENCODE_MEMBER)
#undef BRELLISK_QRENCODE_MEMBER
};

}
