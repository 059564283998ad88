/*
 * Sets up door-tab tests on the door-page fixture. SetUp signs in user 1001 with the single house
 * "1", points the door-key service's clock at the test clock, starts the operator and shows the
 * page. It then waits until the page's first door-key request has been answered and no HTTP
 * request is in flight. watchCodes records, in order, the code of each GattManager notification
 * that the page's own gattManager posted. TearDown removes that observer before the base teardown,
 * because the observer's callback captures this.
 */
#pragma once

#include "access/OpenDoorViewController.h"
#include "access/ble/GattManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "server/DoorKeyService.h"
#include "tests/access/DoorPageFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace doortab {

using namespace std::chrono_literals;
using Grant = operatorstub::DoorKeyService::Grant;

// One day, used for grant lifetimes relative to the test clock; -kDay gives a grant that has
// already expired.
inline constexpr auto kDay = std::chrono::hours(24);

// The door tab on a visible window, signed in as the demo resident 1001, against the stand-in operator's
// door-key service (its "now" is the test clock) and the simulated air, on a fixed clock.
class DoorTabFixture : public doorpage::DoorPageFixture<OpenDoorViewController> {
protected:
    void SetUp() override
    {
        DoorPageFixture::SetUp();
        setHouses({ "1" });
        write(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        keys = std::make_unique<operatorstub::DoorKeyService>(dataDir);
        // Set before install so that the service judges grant expiry by the same clock the page
        // uses.
        keys->setNow([] { return foundation::Clock::now(); });
        keys->install(server);
        ASSERT_NO_FATAL_FAILURE(startOperator());
        showPage();
        // Tests start from a loaded key list: ANetworkFailureKeepsTheLastGoodKeysAndReopensTheGate
        // expects three keys here.
        settle([&] { return keys->doorRequests() >= 1 && net::HttpClient::inFlight() == 0; });
    }

    void TearDown() override
    {
        // A token of 0 means no observer is registered, so a test that never watched, or already
        // stopped, removes nothing.
        if (m_token)
            stopWatchingCodes();
        DoorPageFixture::TearDown();
    }

    operatorstub::DoorKeyService& doorKeys() override { return *keys; }

    std::vector<int> codes() const { return m_codes; }

    void watchCodes()
    {
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [this](const foundation::Notification& notification) {
                // Notifications posted by other GattManager instances are skipped; a notification
                // without a code is recorded as -1.
                if (page->gattManager()->posted(notification))
                    m_codes.push_back(GattManager::codeOf(notification).value_or(-1));
            });
    }

    void stopWatchingCodes()
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        // Cleared so that TearDown does not remove the same observer a second time.
        m_token = 0;
    }

    std::unique_ptr<operatorstub::DoorKeyService> keys;

private:
    std::vector<int> m_codes;
    foundation::NotificationCenter::Token m_token { 0 };
};

}
