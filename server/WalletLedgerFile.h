#pragma once

#include <cstdlib>
#include <filesystem>

namespace operatorstub {

// The wallet's ledger file (money/WalletLedger.h) that the operator's books, WeChat Pay and the web cashier
// start with: the environment's BRELLISK_WALLET_LEDGER (scripts/run.sh sets it for the operator and the app
// alike); none when unset. Each module's setWalletLedger sets its own.
inline std::filesystem::path walletLedgerFile()
{
    auto* file = std::getenv("BRELLISK_WALLET_LEDGER");
    return file ? std::filesystem::path(file) : std::filesystem::path();
}

}
