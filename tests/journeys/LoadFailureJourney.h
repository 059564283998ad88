#pragma once

#include "app/RequestFailure.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace journeytest {

inline constexpr const char* kNoConnection = kNoNetworkText;

// How the operator fails a page's request: an empty reply, a server error, or no answer at all (stopped).
enum class Outage { EmptyReply, ServerError, NoReply };

struct Mode {
    const char* name;
    Outage outage;
};

// The failure text of a page that says failureText of its failure: the network's only when no reply came.
inline const char* failureTextOf(Outage outage)
{
    return outage == Outage::NoReply ? kNoConnection : kServiceFailureText;
}

inline const Mode kModes[] = {
    { "an empty reply", Outage::EmptyReply },
    { "a 500", Outage::ServerError },
    { "no reply", Outage::NoReply },
};

// A page whose record or list did not come says so, with its failure text and a way to ask again, never as
// an empty list, the end of one, or a false fact; asked again with the operator back, it shows what came.
class LoadFailureJourney : public SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        me = openMeTab();
        ASSERT_TRUE(me);
        m_port = server.port();
    }

    void TearDown() override
    {
        me.reset();
        SignedInJourney::TearDown();
    }

    void breakOperator(Outage outage, const std::string& path)
    {
        m_outage = outage;
        switch (outage) {
        case Outage::EmptyReply:
            server.handle(path, [](const operatorstub::RecordedRequest&) {
                return operatorstub::Reply { 200, "text/xml", "" };
            });
            break;
        case Outage::ServerError:
            server.handle(path, [](const operatorstub::RecordedRequest&) {
                return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
            });
            break;
        case Outage::NoReply:
            server.stop();
            break;
        }
    }

    void mendOperator(Outage outage)
    {
        if (outage == Outage::NoReply)
            ASSERT_TRUE(server.start(m_port));
        else
            services.install(server);
    }

    // Opens the page with the operator failing it, checks what it says, then asks again with the operator back.
    void walk(const std::string& path, std::function<std::shared_ptr<ui::ViewController>()> open,
        std::function<void(ui::ViewController&)> saysFailure,
        std::function<std::shared_ptr<ui::Button>(ui::ViewController&)> retry,
        std::function<void(ui::ViewController&)> showsContent, const std::string& snapshot)
    {
        for (auto& mode : kModes) {
            SCOPED_TRACE(mode.name);
            outage = mode.outage;
            m_outage = mode.outage;
            breakOperator(mode.outage, path);
            m_outage = mode.outage;
            auto page = open();
            me->pushViewController(page, false);
            settle();
            saysFailure(*page);
            if (mode.outage == Outage::ServerError)
                harness.snapshot(snapshot);
            ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
            auto button = retry(*page);
            ASSERT_TRUE(button);
            ASSERT_TRUE(harness.tap(button));
            settle();
            showsContent(*page);
            me->popToRootViewController(false);
            settle();
        }
    }

    // What a page that says its road's failure text (failureText()) says for the outage made last: the network's
    // text only when no reply came, else the service's.
    std::string failureTextNow(const char* networkText = kNoConnection) const
    {
        return m_outage == Outage::NoReply ? networkText : kServiceFailureText;
    }
    // The failure text, by failureText, of the outage walk() is in.
    const char* failureTextOfTheOutage() const { return failureTextOf(m_outage); }

    std::shared_ptr<ui::NavigationController> me;
    // The outage walk() is at.
    Outage outage { Outage::NoReply };
    int m_port { 0 };
    Outage m_outage { Outage::NoReply };
};

}
