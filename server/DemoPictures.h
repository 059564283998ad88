#pragma once

#include <optional>
#include <string>

namespace operatorstub {

// The goods pictures that the demo data names ("goods/rice.jpg"), drawn once in code and kept as JPEG
// bytes, so the demo needs no picture files. The file server answers with them when neither an upload
// nor a file of the data folder has that path.
class DemoPictures {
public:
    // The JPEG bytes for a path below "files/", or nothing when no demo picture has that path.
    static std::optional<std::string> picture(const std::string& relativePath);
    // Draws them all now (the server does at start, so no request waits for it).
    static void prepare();
};

}
