#pragma once

#include <optional>
#include <string>

namespace media {

// The kinds of code the camera's recogniser knows, in the order the scanner page lists them.
enum class CodeType { QR, UPCE, Code39, Code39Mod43, EAN13, EAN8, Code93, Code128, PDF417, Aztec };

struct ScannedCode {
    CodeType type { CodeType::QR };
    // Absent when the code holds bytes that are not text (binary data, or text in no character set the
    // reader can trust), as the phone gives no string for such a code.
    std::optional<std::string> text;
    bool operator==(const ScannedCode&) const = default;
};

}
