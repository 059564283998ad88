#pragma once

#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A started stand-in operator with its demo data and uploads in a fresh home, and a client that sends
// paths exactly as written (httplib would otherwise escape some characters itself).
class OperatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dataDir);
        server.setDataDirectory(dataDir);
        server.setUploadDirectory(uploadDir);
        ASSERT_TRUE(server.start());
        client = makeClient();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
    }

    std::unique_ptr<httplib::Client> makeClient() const
    {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        client->set_url_encode(false);
        return client;
    }

    static void writeFile(const std::filesystem::path& file, const std::string& contents)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::filesystem::path uploadDir { home.path() / "uploads" };
    operatorstub::StandInServer server;
    std::unique_ptr<httplib::Client> client;
};
