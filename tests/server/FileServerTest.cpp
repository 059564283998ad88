#include "tests/server/OperatorTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const std::string servlet = "/filemanager/FileUploadAndDownloadServlet";
const char jpegBytes[] = "\xFF\xD8\xFF\xE0\0\x10JFIF\0 some picture bytes \xFF\xD9";
const std::string jpeg(jpegBytes, sizeof jpegBytes - 1);

httplib::Headers uploadHeaders(const std::string& fileId)
{
    return {
        { "type", "1" },
        { "fileid", fileId },
        { "totalsize", std::to_string(jpeg.size() / 8) },
        { "filename", fileId + ".jpg" },
        { "range", "0" },
        { "filecreatetime", "2024-03-01 09:30:00" },
    };
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        files.push_back(entry.path());
    return files;
}

}

TEST_F(OperatorTest, UploadIsStoredUnderItsFileIdAndServedBack)
{
    const std::string fileId = "3f2b8c1e-9a4d-4e6f-8b2a-1c5d7e9f0a3b";
    // The app labels the JPEG body "text/html".
    auto stored = client->Post(servlet, uploadHeaders(fileId), jpeg, "text/html");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(stored->body, "1");
    EXPECT_EQ(readFile(uploadDir / fileId), jpeg);

    auto request = server.lastRequestTo("filemanager/FileUploadAndDownloadServlet");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("FileId"), fileId);
    EXPECT_EQ(request->header("filename"), fileId + ".jpg");
    EXPECT_EQ(request->header("range"), "0") << "a plain field of the servlet, not an HTTP byte range";
    EXPECT_TRUE(request->params.empty());

    auto served = client->Get("/files/" + fileId);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(served->body, jpeg);
}

// A photo as the app sends it, a few megabytes, is taken and served back whole (from the disk).
TEST_F(OperatorTest, APhotoOfAFewMegabytesIsStoredAndServedBack)
{
    const std::string fileId = "7d1e5c3a-2b4f-4a6e-9c8d-0f1e2d3c4b5a";
    std::string photo = jpeg;
    while (photo.size() < 6 * 1024 * 1024)
        photo += static_cast<char>(photo.size() * 7919 % 251);
    auto stored = client->Post(servlet, uploadHeaders(fileId), photo, "text/html");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(stored->body, "1");

    auto served = client->Get("/files/" + fileId + ".jpg");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_TRUE(served->body == photo) << "served " << served->body.size() << " bytes of " << photo.size();
}

TEST_F(OperatorTest, PicturesComeFromTheDataFolderByExtension)
{
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    writeFile(dataDir / "files/goods/2024/logo.png", png);
    writeFile(dataDir / "files/goods/2024/photo.JPG", jpeg);

    struct Case {
        std::string target;
        int status;
        std::string contentType;
        std::string body;
    };
    const std::vector<Case> cases {
        { "/files/goods/2024/logo.png", 200, "image/png", png },
        { "/files/goods/2024/photo.JPG", 200, "image/jpeg", jpeg },
        { "/files/goods/2024/missing.png", 404, "", "" },
        { "/files/goods/2024", 404, "", "" },
    };
    for (auto& c : cases) {
        auto result = client->Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(result->status, c.status) << c.target;
        if (c.status == 200) {
            EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType) << c.target;
            EXPECT_EQ(result->body, c.body) << c.target;
        }
    }
}

TEST_F(OperatorTest, UnsafeFileIdIsRefusedAndNothingIsWritten)
{
    for (std::string fileId : { "", ".", "..", "../escaped", "a/b", "a b", "中文", "x\\y" }) {
        auto result = client->Post(servlet, uploadHeaders(fileId), jpeg, "text/html");
        ASSERT_TRUE(result) << fileId;
        EXPECT_EQ(result->status, 400) << fileId;
    }
    auto withoutId = client->Post(servlet, jpeg, "text/html");
    ASSERT_TRUE(withoutId);
    EXPECT_EQ(withoutId->status, 400);

    EXPECT_TRUE(filesUnder(uploadDir).empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "escaped"));
}

TEST_F(OperatorTest, ScriptedServletAndPicturesTakePrecedence)
{
    server.script(
        "filemanager/FileUploadAndDownloadServlet", operatorstub::Reply { 503, "text/plain", "busy", {}, {} });
    writeFile(uploadDir / "pic", jpeg);
    server.script("files/pic", operatorstub::Reply { 200, "image/png", "scripted", {}, {} });

    auto upload = client->Post(servlet, uploadHeaders("fresh"), jpeg, "text/html");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 503);
    EXPECT_FALSE(std::filesystem::exists(uploadDir / "fresh"));
    EXPECT_EQ(client->Get("/files/pic")->body, "scripted");
}
