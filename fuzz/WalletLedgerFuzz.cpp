// Reads any bytes as the wallet's ledger file, which the wallets and the operator's refund road all write.
#include "money/WalletLedger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    static const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("brellisk-ledger-fuzz-" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    auto lines = money::WalletLedger::read(file);
    std::filesystem::remove(file);
    // Every ended line keeps its number, whether it reads as a line or not; an unended last one is not read.
    size_t ended = 0;
    for (char c : text)
        ended += c == '\n';
    if (lines.size() != ended)
        std::abort();
    for (auto& line : lines) {
        if (!line)
            continue;
        // A line that reads writes back as words that read as the same line.
        auto again = money::LedgerLine::read(line->text());
        if (!again || again->kind != line->kind || again->platform != line->platform
            || again->reference != line->reference || again->amount != line->amount || again->payer != line->payer
            || again->refundedLine != line->refundedLine)
            std::abort();
    }
    return 0;
}
