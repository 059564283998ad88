#pragma once

#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "server/OrderService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/SignedInJourney.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace journeytest {

// The merchant's Alipay settings and the stand-in Alipay's own key, made for the tests: Alipay payments are
// signed, checked and paid by the simulated wallet.
inline void useStandInAlipay()
{
    auto& merchant = paytest::TestKeyPair::shared(2048, 0);
    auto& alipay = paytest::TestKeyPair::shared(2048, 1);
    for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
             { "alipay_partner", "2088101122136241" },
             { "alipay_seller", "pay@brellisk.example" },
             { "alipay_private_key", merchant.privateKey },
             { "alipay_public_key", alipay.publicKey },
             { "standin_alipay_merchant_public_key", merchant.publicKey },
             { "standin_alipay_private_key", alipay.privateKey },
         })
        foundation::Settings::shared().set(key, value);
}

// A signed-in journey whose Alipay payments go through the simulated wallet: the merchant's and the stand-in
// Alipay's test keys are set, and the wallet keeps its ledger, which the operator reads, in the test's home.
// Alerts still open at the end are dismissed.
class WalletJourney : public SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        useStandInAlipay();
        foundation::Settings::shared().set("wallet_ledger", ledger.string());
        services.module<operatorstub::OrderService>().setWalletLedger(ledger);
    }

    void TearDown() override
    {
        foundation::Settings::shared().set("wallet_ledger", "");
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        SignedInJourney::TearDown();
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

}
