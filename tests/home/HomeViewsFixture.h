/*
 * Gives each home-view test a reset platform, a started server serving files from its home's data
 * directory, and the app's operator address pointed at that server. The shared image loader caches
 * into the same home. settle waits for requests and downloads to finish, and TearDown calls it
 * too.
 */
#pragma once

#include "app/AppConfig.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>

// Views of the home tab and the butler hub, their pictures served by the stand-in file server.
class HomeViewsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        server.setDataDirectory(home.path() / "data");
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        net::ImageLoader::shared().setCacheDirectory(home.path() / "images");
        // The loader is shared across tests, so pictures held in memory from an earlier test are
        // dropped and must be fetched again.
        net::ImageLoader::shared().clearMemoryCache();
        net::ImageLoader::install();
    }

    void TearDown() override { settle(); }

    void settle()
    {
        using namespace std::chrono_literals;
        auto& loop = foundation::RunLoop::main();
        // Waits up to five seconds for no HTTP request and no image download to be pending, then
        // runs what the loop still has queued.
        loop.runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        loop.drain();
    }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
};
