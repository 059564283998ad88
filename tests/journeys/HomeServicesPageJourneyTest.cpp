#include "app/MainViewController.h"
#include "mall/services/DoorToDoorServiceViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"
#include "server/HomeServicesService.h"
#include "tests/journeys/SignedInJourney.h"

#include <atomic>
#include <chrono>
#include <string>

namespace journeytest {
namespace {

    using namespace std::chrono_literals;
    using operatorstub::HomeServicesService;

    // The resident on 到家, the home-services web page, as the operator's page comes back in forms it cannot be read.
    class HomeServicesPageJourney : public SignedInJourney {
    protected:
        void SetUp() override
        {
            SignedInJourney::SetUp();
            if (HasFatalFailure())
                return;
            server.handle(HomeServicesService::kTabPagePath, [this](const operatorstub::RecordedRequest& request) {
                if (auto* reply = m_badReply.load())
                    return *reply;
                return services.module<HomeServicesService>().tabPage(request);
            });
            launch();
            LoginConfig::Instance().changeNetStatus(2);
            app->window()->layoutIfNeeded();
        }

        // Taps 到家 and waits for its load to end, however it ends.
        std::shared_ptr<DoorToDoorServiceViewController> openHomeServices()
        {
            auto stack = openTab(3);
            auto tab = stack ? std::dynamic_pointer_cast<DoorToDoorServiceViewController>(stack->topViewController())
                             : nullptr;
            EXPECT_TRUE(tab);
            // A page past the reply cap takes a while to be refused on a busy machine.
            if (tab) {
                EXPECT_TRUE(harness.runUntil([&] { return !tab->webVC()->isLoading(); }, 60s));
            }
            settle(60s);
            return tab;
        }

        // Leaves 到家 for 我, so that the next tap loads it afresh.
        void leave() { openMeTab(); }

        std::atomic<const operatorstub::Reply*> m_badReply { nullptr };
    };

    // A page in another encoding (GBK) or of bytes that are no text would show as garbage, and one past the reply cap
    // left the page of the load before standing with no word: each is a failed load, said as the native pages say
    // one, with no page of an earlier load left. Once the page reads again, 到家 shows it.
    TEST_F(HomeServicesPageJourney, APageThatCannotBeReadShowsTheFailureTextNotGarbageOrAnEarlierPage)
    {
        auto tab = openHomeServices();
        ASSERT_TRUE(tab);
        auto page = tab->webVC()->text();
        ASSERT_FALSE(page.empty()) << "the page loads";
        EXPECT_EQ(toastText(), "");

        std::string garbage(3000, '\0');
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 7919 + 13) % 256);
        struct Case {
            const char* name;
            operatorstub::Reply reply;
            const char* snapshot;
        };
        const Case cases[] = {
            { "GBK",
                { 200, "text/html;charset=GBK",
                    "<html><head><title>\xb5\xbd\xbc\xd2</title></head><body><p>\xb1\xa3\xbd\xe0\xb7\xfe\xce\xf1"
                    "</p></body></html>" },
                "journey-home-services-gbk" },
            { "garbage", { 200, "text/html", garbage }, "journey-home-services-garbage" },
            { "a page of 50 MB",
                { 200, "text/html", "<html><body><p>" + std::string(50 << 20, 'x') + "</p></body></html>" },
                "journey-home-services-too-large" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            leave();
            AppToast::shareInstance()->removeFromSuperview();
            m_badReply = &c.reply;
            tab = openHomeServices();
            ASSERT_TRUE(tab);
            EXPECT_EQ(toastText(), kServiceFailureText);
            EXPECT_EQ(tab->webVC()->text(), "") << "neither garbage nor the page of the load before";
            harness.snapshot(c.snapshot);

            m_badReply = nullptr;
            leave();
            AppToast::shareInstance()->removeFromSuperview();
            tab = openHomeServices();
            ASSERT_TRUE(tab);
            EXPECT_EQ(tab->webVC()->text(), page);
            EXPECT_EQ(toastText(), "");
        }
    }

}
}
