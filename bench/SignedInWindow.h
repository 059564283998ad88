#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

// A visible 375×667 window, signed in as the demo resident, against every module of the stand-in operator on
// loopback with project 7 as given; the first-login coupon counts as handed out. The benchmark puts its page
// on the window with show().
class SignedInWindow {
public:
    SignedInWindow(const std::filesystem::path& dataDir, const operatorstub::HomeService::Project& project)
        : services(dataDir)
    {
        services.module<operatorstub::HomeService>().setProject("7", project);
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        server.setDataDirectory(dataDir);
        server.setRecording(false);
        services.install(server);
        if (!server.start())
            std::abort();
        AppConfig::useOperatorAt(server.baseURL());
        net::ImageLoader::install();
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
        window->makeKeyAndVisible();
    }

    ~SignedInWindow()
    {
        settle(true);
        window->setRootViewController(nullptr);
        server.stop();
    }

    SignedInWindow(const SignedInWindow&) = delete;
    SignedInWindow& operator=(const SignedInWindow&) = delete;

    void show(std::shared_ptr<ui::ViewController> page)
    {
        navigation = std::make_shared<ui::NavigationController>(std::move(page));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    // Until the replies under way, and the pictures too when asked, are handled on the main loop.
    static void settle(bool pictures)
    {
        using namespace std::chrono_literals;
        auto& loop = foundation::RunLoop::main();
        loop.runUntil(
            [pictures] {
                return net::HttpClient::inFlight() == 0
                    && (!pictures || net::ImageLoader::shared().pendingDownloads() == 0);
            },
            5s);
        loop.drain();
    }

    // Lays out and paints the whole window onto the surface at the scale.
    void paint(cairo_surface_t* surface, double scale)
    {
        window->layoutIfNeeded();
        cairo_t* cairo = cairo_create(surface);
        {
            render::CairoContext context(cairo, scale);
            render::Painter(context).paint(*window);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
    }

    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};
