#include "server/OperatorServices.h"
#include "server/OwnerFilesService.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using operatorstub::OwnerFilesService;

const std::string kServlet = "/filemanager/FileUploadAndDownloadServlet";
const std::string kRegister = "/kvtapp/rest/crmServiceInfo/uploadOwnerFiles";
const char kPictureBytes[] = "\xFF\xD8\xFF\xE0\0\x10JFIF\0 an avatar \xFF\xD9";
// The explicit length keeps the embedded \0 bytes, where the const char* constructor would stop,
// and sizeof - 1 leaves out the literal's own terminator; served bodies are compared against this
// whole string.
const std::string kPicture(kPictureBytes, sizeof kPictureBytes - 1);
const std::string kFileId = "5c0e7a52-3d1b-4f0e-9a77-2b6d8c4e1f90";

// The defaults describe a valid registration of the uploaded kFileId to resident 2001, with name
// and path both equal to the id plus .jpg; each case overrides only the field it breaks.
struct Registration {
    std::string fileId { kFileId };
    std::string ownerId { "2001" };
    std::string fileName { kFileId + ".jpg" };
    std::string filePath { kFileId + ".jpg" };
};

// The operator's modules on a started stand-in whose demo data names residents in two sign-in replies and its seed.
class OwnerFilesServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // These three files are written before the modules are built below, and the tests expect
        // each of their user ids to be a known owner, so this order matters.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><list><result>1</result><userId>2001</userId></list>");
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/login.xml",
            "<?xml version=\"1.0\"?><list><result>1</result><userId>2002</userId><userName>x</userName></list>");
        writeFile(dataDir / "seed/owners.xml", "<owners><ownerInfo><userId>2003</userId></ownerInfo></owners>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        server.setDataDirectory(dataDir);
        server.setUploadDirectory(uploadDir);
        services->install(server);
        // A fatal failure here makes gtest skip the test body, so no test runs without a listening
        // server.
        ASSERT_TRUE(server.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    }

    static void writeFile(const fs::path& file, const std::string& contents)
    {
        // Creating the parent folders first lets a test write into folders the data directory does
        // not have yet, such as seed/ and files/.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

    // ASSERT here returns only from this helper, so a failed upload is reported but the calling
    // test goes on.
    void upload(const std::string& fileId)
    {
        // totalsize here and fileSize in registerFile() carry the same value, which the first test
        // reads back as the stored file size.
        httplib::Headers headers { { "type", "1" }, { "fileid", fileId }, { "filename", fileId + ".jpg" },
            { "totalsize", std::to_string(kPicture.size() / 8) }, { "range", "0" } };
        auto stored = client->Post(kServlet, headers, kPicture, "text/html");
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->status, 200);
    }

    std::string registerFile(const Registration& r)
    {
        auto body = "fileId=" + r.fileId + "&fileType=1&ownerId=" + r.ownerId + "&fileSize="
            + std::to_string(kPicture.size() / 8) + "&fileName=" + r.fileName + "&filePath=" + r.filePath;
        auto reply = client->Post(kRegister, body, "application/x-www-form-urlencoded");
        // On a missing reply an empty string is returned; it matches neither accepted() nor
        // kRefused, so the caller's comparison fails as well.
        EXPECT_TRUE(reply);
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, 200);
        return reply->body;
    }

    OwnerFilesService& owners() { return services->module<OwnerFilesService>(); }

    testsupport::TestHome home;
    fs::path dataDir { home.path() / "data" };
    fs::path uploadDir { home.path() / "uploads" };
    // Before the server, so that the handlers' store outlives it.
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::unique_ptr<httplib::Client> client;
};

std::string accepted(const std::string& filePath)
{
    // Replies are compared byte for byte, so the declaration, the two-space indentation and the
    // trailing newline must match what the module writes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <list>\n    <result>1</result>\n    <filePath>"
        + filePath + "</filePath>\n  </list>\n</root>\n";
}

const std::string kRefused
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <list>\n    <result>0</result>\n  </list>\n</root>\n";

}

TEST_F(OwnerFilesServiceTest, UploadedPictureIsRegisteredToItsOwnerAndServedUnderItsPath)
{
    // 2001, 2002 and 2003 come from the sign-in replies and the seed written in SetUp; x is the
    // userName in login.xml, not an id.
    EXPECT_TRUE(owners().isKnownOwner("2001"));
    EXPECT_TRUE(owners().isKnownOwner("2002"));
    EXPECT_TRUE(owners().isKnownOwner("2003"));
    EXPECT_FALSE(owners().isKnownOwner("x"));

    upload(kFileId);
    // {} is the default Registration: kFileId registered to resident 2001.
    EXPECT_EQ(registerFile({}), accepted(kFileId + ".jpg"));
    auto stored = owners().file(kFileId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ownerId, "2001");
    EXPECT_EQ(stored->fileType, "1");
    EXPECT_EQ(stored->fileSize, std::to_string(kPicture.size() / 8));
    EXPECT_EQ(owners().filesOf("2001").size(), 1u);

    auto served = client->Get("/files/" + kFileId + ".jpg");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(served->body, kPicture);

    // The same owner may register the file again (a retry); it stays one file.
    EXPECT_EQ(registerFile({}), accepted(kFileId + ".jpg"));
    EXPECT_EQ(owners().filesOf("2001").size(), 1u);
}

TEST_F(OwnerFilesServiceTest, RefusesWhatTheAppMustNotBeTrustedWith)
{
    upload(kFileId);
    upload("other-owners-file");
    // This file is registered to 2002 first, so that the last case below has a file another owner
    // already holds.
    Registration theirs;
    theirs.fileId = "other-owners-file";
    theirs.ownerId = "2002";
    theirs.fileName = theirs.filePath = "other-owners-file.jpg";
    ASSERT_EQ(registerFile(theirs), accepted("other-owners-file.jpg"));

    struct Case {
        const char* why;
        Registration registration;
    };
    // Designated initializers leave the unnamed fields at Registration's defaults, so each case
    // differs from a valid request only in what its name says; the names must follow the order
    // fileId, ownerId, fileName, filePath.
    const std::vector<Case> cases {
        { "an owner no sign-in knows", { .ownerId = "9999" } },
        { "no owner", { .ownerId = "" } },
        { "a file id never uploaded", { .fileId = "never-uploaded", .fileName = "never-uploaded.jpg",
                                          .filePath = "never-uploaded.jpg" } },
        { "a path the upload is not served under", { .filePath = "../../avatars/admin.jpg" } },
        { "a file name unlike the path", { .fileName = "other.jpg" } },
        { "a file another owner registered", { .fileId = "other-owners-file", .fileName = "other-owners-file.jpg",
                                                 .filePath = "other-owners-file.jpg" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(registerFile(c.registration), kRefused);
    }
    // Every case that used kFileId was refused, so nothing is registered under it and 2001 has no
    // files; the refused takeover leaves 2002 as the owner.
    EXPECT_FALSE(owners().file(kFileId));
    EXPECT_TRUE(owners().filesOf("2001").empty());
    EXPECT_EQ(owners().file("other-owners-file")->ownerId, "2002");
}

TEST_F(OwnerFilesServiceTest, OnlyUploadsAreServedAsJpegPathsAndTheirIdsStayChecked)
{
    upload(kFileId);
    EXPECT_TRUE(server.hasUpload(kFileId));
    // Ids that are empty or climb out of the upload folder are reported absent rather than
    // resolved as paths.
    for (std::string id : { "", "..", "../data", "missing" })
        EXPECT_FALSE(server.hasUpload(id)) << id;
    // A picture the data folder does not hold is not found by adding ".jpg" there.
    writeFile(dataDir / "files/plain", kPicture);
    // Besides plain.jpg, a missing id and the real upload asked for as .png are also 404, so an
    // upload is served only under its .jpg name.
    for (const std::string& target : std::vector<std::string> { "/files/plain.jpg", "/files/missing.jpg", "/files/" + kFileId + ".png" }) {
        auto reply = client->Get(target);
        ASSERT_TRUE(reply) << target;
        EXPECT_EQ(reply->status, 404) << target;
    }
}
