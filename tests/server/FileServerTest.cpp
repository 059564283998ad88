/*
 * Tests the file servlet and the /files route of the server the OperatorTest fixture starts:
 * uploads kept under their fileid header, pictures served from the data folder by extension,
 * unsafe ids refused, scripted replies taking precedence over both, and byte bounds per file, per
 * client address and for the whole folder. Uploads go through the fixture's client, or, where the
 * sending address matters, through raw connections from other loopback addresses. The bound tests
 * run steps in sequence, each status depending on what earlier steps stored.
 */
#include "tests/server/OperatorTest.h"
#include "tests/server/RawConnection.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const std::string servlet = "/filemanager/FileUploadAndDownloadServlet";
const char jpegBytes[] = "\xFF\xD8\xFF\xE0\0\x10JFIF\0 some picture bytes \xFF\xD9";
// The literal's terminating NUL is dropped with sizeof - 1, and the explicit length keeps the
// embedded NULs.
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

// A missing file reads as an empty string.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// An upload of the given length as the app sends it, from a client address of its own; the status it is
// answered with, or 0 when none came.
int uploadFrom(int port, const char* address, const std::string& fileId, size_t length)
{
    testsupport::RawConnection connection(port, address);
    if (!connection.connected())
        return 0;
    // The body is ASCII filler of the given length, and the request line and headers are built by
    // hand so the connection can come from the chosen address.
    connection.send("POST " + servlet + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/html\r\ntype: 1\r\nfileid: "
        + fileId + "\r\nrange: 0\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + std::string(length, 'j'));
    auto reply = connection.readUntilClosed();
    if (!reply || !reply->starts_with("HTTP/1.1 "))
        return 0;
    // The status is the three characters after "HTTP/1.1 "; a missing or malformed reply gives 0.
    return std::stoi(reply->substr(9, 3));
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    // Errors are ignored, so a missing folder lists as empty; directories are listed along with
    // files.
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
    // The app sent "fileid", so this lookup only matches if request headers are found regardless
    // of case.
    EXPECT_EQ(request->header("FileId"), fileId);
    EXPECT_EQ(request->header("filename"), fileId + ".jpg");
    EXPECT_EQ(request->header("range"), "0") << "a plain field of the servlet, not an HTTP byte range";
    // The servlet fields arrive as headers, not query parameters.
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
    // Deterministic filler grows the photo to 6 MiB, so a truncated or reordered answer cannot
    // equal it.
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
    // Compared with == so a failure prints only the sizes, not megabytes of bytes.
    EXPECT_TRUE(served->body == photo) << "served " << served->body.size() << " bytes of " << photo.size();
}

TEST_F(OperatorTest, PicturesComeFromTheDataFolderByExtension)
{
    // The explicit length keeps the NULs of the PNG signature and header.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    writeFile(dataDir / "files/goods/2024/logo.png", png);
    writeFile(dataDir / "files/goods/2024/photo.JPG", jpeg);

    struct Case {
        std::string target;
        int status;
        std::string contentType;
        std::string body;
    };
    // The extension is matched regardless of case, so .JPG is served as image/jpeg; a missing file
    // and a folder both give 404.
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
    // No headers at all, so no fileid, is refused too.
    auto withoutId = client->Post(servlet, jpeg, "text/html");
    ASSERT_TRUE(withoutId);
    EXPECT_EQ(withoutId->status, 400);

    // Nothing was stored, and nothing escaped above the upload folder into the home.
    EXPECT_TRUE(filesUnder(uploadDir).empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "escaped"));
}

TEST_F(OperatorTest, ScriptedServletAndPicturesTakePrecedence)
{
    // Scripts are keyed by the path without its leading slash, and a scripted reply wins over both
    // the upload and a picture on disk.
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

// A file far above the app's photos is refused, and nothing is written.
TEST_F(OperatorTest, AnUploadPastTheBoundOfAFileIsRefused)
{
    // 9 MiB is refused while the 6 MiB photo above is taken, so the default per-file bound lies
    // between the two.
    auto refused = client->Post(servlet, uploadHeaders("large"), std::string(9 * 1024 * 1024, 'j'), "text/html");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_TRUE(filesUnder(uploadDir).empty());
}

// Uploads from anyone, one after another: each is refused once it would pass what one file, one address or the
// folder in all may hold, and writes nothing then; replacing a file counts its new length, not both.
TEST_F(OperatorTest, UploadsAreBoundedByFileByAddressAndInAll)
{
    server.setUploadBounds(1000, 2500, 4000);
    struct Step {
        const char* address;
        const char* fileId;
        size_t length;
        int status;
    };
    const std::vector<Step> steps {
        { "127.0.0.2", "a", 1001, 413 },
        { "127.0.0.2", "a", 1000, 200 },
        { "127.0.0.2", "b", 1000, 200 },
        { "127.0.0.2", "c", 1000, 507 }, // 3000 bytes from the address
        { "127.0.0.2", "a", 1000, 200 }, // replaces its own: still 2000
        { "127.0.0.2", "c", 500, 200 },
        { "127.0.0.3", "d", 1000, 200 },
        { "127.0.0.4", "e", 600, 507 }, // 4100 bytes in all
        { "127.0.0.4", "d", 1000, 200 }, // replaces another's: still 3500 in all
        { "127.0.0.4", "e", 500, 200 },
        { "127.0.0.5", "f", 1, 507 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(std::string(step.address) + " " + step.fileId + " " + std::to_string(step.length));
        EXPECT_EQ(uploadFrom(server.port(), step.address, step.fileId, step.length), step.status);
    }
    auto files = filesUnder(uploadDir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
        (std::vector<std::filesystem::path> {
            uploadDir / "a", uploadDir / "b", uploadDir / "c", uploadDir / "d", uploadDir / "e" }));
    // "c" holds the later 500 bytes, since its 1000-byte upload was refused and wrote nothing.
    EXPECT_EQ(std::filesystem::file_size(uploadDir / "c"), 500u);
}

// The files the folder held before the server started count among the bytes it holds in all.
TEST_F(OperatorTest, FilesKeptBeforeCountTowardsTheUploadFolderBound)
{
    writeFile(uploadDir / "kept-before", std::string(3500, 'k'));
    server.setUploadBounds(1000, 2500, 4000);
    // 3500 kept plus 600 is 4100, over 4000, while 500 reaches exactly 4000.
    EXPECT_EQ(uploadFrom(server.port(), "127.0.0.2", "fresh", 600), 507);
    EXPECT_EQ(uploadFrom(server.port(), "127.0.0.2", "fresh", 500), 200);
    // Replacing the older file frees its bytes.
    EXPECT_EQ(uploadFrom(server.port(), "127.0.0.2", "kept-before", 1000), 200);
    // Replacing kept-before with 1000 bytes brings the total to 1500, so 900 more make 2400; the
    // address has then sent 500 + 1000 + 900 = 2400, under its 2500.
    EXPECT_EQ(uploadFrom(server.port(), "127.0.0.2", "more", 900), 200);
}
