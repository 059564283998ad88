/*
 * A base fixture for neighbourhood business page tests. SetUp resets the platform, fixes the
 * clock, starts the operator on a copy of the demo data, then builds the app, signs in, picks the
 * demo project and opens the window. The helpers then show or push pages, report which page an
 * action pushed, return the requests the server recorded for a path, and reach the business, home
 * and house service modules whose data the pages load.
 */
#pragma once

#include "tests/support/ResidentPageFixture.h"

#include "app/RequestFailure.h"

#include "platform/ui/Application.h"
#include "server/BusinessService.h"
#include "server/HomeService.h"
#include "server/HouseService.h"

namespace businesstest {

using namespace std::chrono_literals;

// The tests look up recorded requests and install failure handlers by these exact paths, so each
// must match the path the page requests.
inline constexpr const char* kSellerListPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";
inline constexpr const char* kSellerDetailPath = "kvtapp/rest/crmManageSellerInfo/getSellerDetail";
inline constexpr const char* kReviewsPath = "kvtapp/rest/crmManageSellerInfo/getSellerReviews";
inline constexpr const char* kUploadReviewPath = "kvtapp/rest/crmManageSellerInfo/uploadSellerReview";
inline constexpr const char* kHouseSelectorPath = "kvtapp/rest/houseInfo/houseSelector";
inline constexpr const char* kHouseListPath = "kvtapp/rest/houseInfo/houseList";
inline constexpr const char* kHouseDetailPath = "kvtapp/rest/houseInfo/houseDetail";
inline constexpr const char* kProjectSelectorPath = "kvtapp/rest/projectInfo/projectSelector";
inline constexpr const char* kProjectListPath = "kvtapp/rest/projectInfo/projectShowList";
inline constexpr const char* kProjectDetailPath = "kvtapp/rest/projectInfo/projectShowDetail";

// A neighbourhood page in a navigation stack on a visible window, signed in as the demo resident 1001 in
// project 7, against the stand-in operator with the demo data and every service module, on a fixed clock.
class BusinessPageFixture : public testsupport::ResidentPageFixture {
protected:
    // Each step builds on the earlier ones: the platform is reset before anything is set up, the
    // app object exists before sign-in and the project choice, and the window opens last.
    void SetUp() override
    {
        apptest::resetPlatform();
        setClock("2026-12-13 10:00:00");
        startOperatorOnDemoCopy();
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        chooseDemoProject();
        openWindow();
    }

    void signIn() { signInAs({ { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } }); }

    // Clears both the login configuration's user and the app's user array, so any page that checks
    // either one finds no one signed in.
    void signOut()
    {
        LoginConfig::Instance().clearUserInfo();
        app->userArray().clear();
    }

    void show(std::shared_ptr<ui::ViewController> page) { showAsRoot(std::move(page)); }
    void push(std::shared_ptr<ui::ViewController> page) { pushAndSettle(std::move(page)); }
    void settle() { settleWithPictures(); }

    // Runs the action and answers the class of the page it pushed, or "" when it pushed none.
    template<class Action>
    std::string pushedBy(Action action)
    {
        // Compares only the stack's size before and after the action. An action that replaces the
        // top page without changing the count reads as "". A pop also changes the size, so it
        // answers the class of the page left on top.
        auto before = navigation->viewControllers().size();
        action();
        settle();
        if (navigation->viewControllers().size() == before)
            return "";
        return navigation->topViewController()->className();
    }

    std::vector<operatorstub::RecordedRequest> requestsTo(const std::string& path) const
    {
        return server.requestsTo(path);
    }

    // The modules are looked up on each call, so a test edits the data the running operator serves
    // before it opens the page that reads it.
    operatorstub::BusinessService& business() { return services->module<operatorstub::BusinessService>(); }
    operatorstub::HomeService& homeService() { return services->module<operatorstub::HomeService>(); }
    operatorstub::HouseService& houses() { return services->module<operatorstub::HouseService>(); }
};
}
