// Reads any bytes as a web page, as the web view does before showing it.
#include "platform/foundation/Utf8.h"
#include "platform/web/HtmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view page(reinterpret_cast<const char*>(data), size);
    auto document = web::HtmlDocument::parse(page);

    // Whatever the bytes, what is shown is text: the layout measures it and counts it in UTF-16 units.
    check(foundation::isValidUtf8(document.title()));
    check(foundation::isValidUtf8(document.text()));
    auto links = static_cast<int>(document.links().size());
    for (auto& link : document.links())
        check(foundation::isValidUtf8(link.text) && foundation::isValidUtf8(link.href));
    auto checkRuns = [&](const std::vector<web::HtmlDocument::Run>& runs) {
        for (auto& run : runs)
            check(foundation::isValidUtf8(run.text) && run.link >= -1 && run.link < links);
    };
    for (auto& block : document.blocks()) {
        checkRuns(block.runs);
        for (auto& cell : block.cells)
            checkRuns(cell.runs);
        check(foundation::isValidUtf8(block.text()));
    }

    // Decoding entities never breaks text that was well formed.
    if (foundation::isValidUtf8(page))
        check(foundation::isValidUtf8(web::HtmlDocument::decodeEntities(page)));
    return 0;
}
