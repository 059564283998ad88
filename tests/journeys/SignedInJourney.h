#pragma once

#include "app/LoginConfig.h"
#include "app/Record.h"
#include "tests/journeys/StandInJourney.h"

namespace journeytest {

// The demo resident, signed in by phone with the project "阳光花园" chosen, about to start the app against the
// stand-in operator with every service module installed over the demo data.
class SignedInJourney : public StandInJourney {
protected:
    void SetUp() override
    {
        StandInJourney::SetUp();
        if (HasFatalFailure())
            return;
        LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
    }

    // What the phone keeps of the resident's sign-in; a journey needing more of the profile adds to it.
    virtual Record signedInUser() const
    {
        return { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } };
    }
};

}
