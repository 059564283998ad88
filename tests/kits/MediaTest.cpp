/*
 * Tests the media kit: QR making and reading, the code scanner fed by a camera scene the test
 * sets, the text rules of the barcode reader, the image picker and its photo sources, the photo
 * album folder, sounds, and the device description. Settings decide whether a camera exists,
 * whether access is denied and where the photo library lives. Scanner reports and album save
 * answers arrive only when the main run loop is drained. The fixture resets Camera and Sound state
 * around every test, so a scene or a played-sound record never leaks into the next test.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/BarcodeReader.h"
#include "platform/media/Camera.h"
#include "platform/media/CodeScannerSession.h"
#include "platform/media/Device.h"
#include "platform/media/ImagePickerController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/QRCode.h"
#include "platform/media/Sound.h"
#include "tests/app/CodeScenes.h"
#include "tests/support/TestHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

using namespace media;
using codescenes::ean13;
using codescenes::solid;
using foundation::RunLoop;
using foundation::Settings;

namespace {

class MediaTest : public ::testing::Test {
protected:
    MediaTest()
    {
        Camera::reset();
        Sound::reset();
    }
    ~MediaTest() override
    {
        Camera::reset();
        Sound::reset();
    }

    testsupport::TestHome home;
};

TEST_F(MediaTest, QRCodesRoundTrip)
{
    // A URL, Chinese text, mixed symbols and 500 repeated characters must each survive make and
    // then scan byte for byte.
    for (auto& text : std::vector<std::string> { "https://example.com/opendoormidface/visitor/key?k=AbC123",
             "访客通行证：王先生 2号楼 3单元", "mixed 中英 text ½ ✓", std::string(500, 'x') }) {
        auto image = QRCode::make(text, 240);
        ASSERT_FALSE(image.isEmpty()) << text;
        EXPECT_EQ(image.pixelWidth(), image.pixelHeight());
        // Longer texts may give a larger picture than asked for, but never a smaller or non-square
        // one.
        EXPECT_GE(image.pixelWidth(), 240);
        EXPECT_EQ(QRCode::scan(image), text);
    }
    // The shortest texts give exactly the size asked for. Empty text and 8000 characters give an
    // empty image instead.
    EXPECT_EQ(QRCode::make("x", 200).pixelWidth(), 200) << "a small code fills the size asked";
    EXPECT_TRUE(QRCode::make("", 200).isEmpty());
    EXPECT_TRUE(QRCode::make(std::string(8000, 'x'), 200).isEmpty()) << "too long for any QR code";
    EXPECT_EQ(QRCode::scan(solid(100, 100, 0xFFFFFFFF)), std::nullopt);
    EXPECT_EQ(QRCode::scan(ui::Image()), std::nullopt);
    // Scan finds nothing in a blank picture, an empty image, or a picture holding only an EAN-13
    // bar code.
    EXPECT_EQ(QRCode::scan(ean13("5901234123457")), std::nullopt) << "a bar code is not a QR code";
}

TEST_F(MediaTest, ScannerNeedsACamera)
{
    CodeScannerSession session;
    // addCameraInput answers with a message on failure and nullopt on success. camera_available is
    // checked first, then camera_access.
    EXPECT_EQ(session.addCameraInput(), "No camera is available");
    Settings::shared().set("camera_available", "true");
    Settings::shared().set("camera_access", "denied");
    EXPECT_EQ(session.addCameraInput(), "Camera access is denied");

    Camera::setScene(QRCode::make("code", 200));
    std::vector<std::string> seen;
    // No input was ever added, so start leaves the session stopped and the handler uncalled, even
    // though the scene holds a readable code.
    session.setCodeTypes(session.availableCodeTypes());
    session.setHandler([&](const std::vector<ScannedCode>& codes) { seen.push_back(codes.at(0).text.value_or("")); });
    session.start();
    RunLoop::main().drain();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(seen.empty());
}

TEST_F(MediaTest, ScannerReportsEachPictureOnceAndOnlyWhileRunning)
{
    Settings::shared().set("camera_available", "true");
    CodeScannerSession session;
    ASSERT_EQ(session.addCameraInput(), std::nullopt);
    session.setCodeTypes({ CodeType::QR, CodeType::EAN13 });
    std::vector<ScannedCode> seen;
    session.setHandler(
        [&](const std::vector<ScannedCode>& codes) { seen.insert(seen.end(), codes.begin(), codes.end()); });

    Camera::setScene(QRCode::make("COUPON-2024", 200));
    session.start();
    RunLoop::main().drain();
    // A second drain over the same scene reports nothing new, so the handler saw the QR code once.
    RunLoop::main().drain();
    EXPECT_EQ(seen, (std::vector<ScannedCode> { { CodeType::QR, "COUPON-2024" } }));

    Camera::setScene(solid(50, 50, 0xFF808080));
    // The gray scene is replaced before any drain. Only the EAN-13 code is reported, taking seen
    // to two.
    Camera::setScene(ean13("5901234123457"));
    RunLoop::main().drain();
    EXPECT_EQ(seen.back(), (ScannedCode { CodeType::EAN13, "5901234123457" }));
    EXPECT_EQ(seen.size(), 2u);

    session.stop();
    // A new scene after stop is not reported.
    Camera::setScene(QRCode::make("after stop", 200));
    RunLoop::main().drain();
    EXPECT_EQ(seen.size(), 2u);

    // Kinds that were not asked for are not read.
    session.setCodeTypes({ CodeType::QR });
    Camera::setScene(ean13("5901234123457"));
    // The EAN-13 scene is in view at start, but only QR codes are asked for now.
    session.start();
    RunLoop::main().drain();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MediaTest, AScannerGoneBeforeItsScanRanIsLeftAlone)
{
    Settings::shared().set("camera_available", "true");
    Camera::setScene(QRCode::make("x", 100));
    bool called = false;
    {
        CodeScannerSession session;
        session.addCameraInput();
        session.setCodeTypes({ CodeType::QR });
        session.setHandler([&](const std::vector<ScannedCode>&) { called = true; });
        // The session is destroyed at the end of this scope while running. Neither the scan
        // already queued nor a later scene change may call its handler.
        session.start();
    }
    RunLoop::main().drain();
    Camera::setScene(QRCode::make("y", 100));
    RunLoop::main().drain();
    EXPECT_FALSE(called);
}

TEST_F(MediaTest, CodesGiveTextOnlyWhenTheyHoldText)
{
    struct Case {
        const char* name;
        ui::Image picture;
        std::optional<std::string> text;
    };
    // Each picture holds one code. Text is given only when its bytes are well-formed UTF-8 without
    // control or zero bytes; the code itself is still found.
    const Case cases[] {
        { "plain text", QRCode::make("COUPON-2024", 200), "COUPON-2024" },
        { "Chinese, marked as UTF-8", QRCode::make("访客通行证 3栋", 200), "访客通行证 3栋" },
        { "backslashes in a marked code", QRCode::make("券\\A\\\\B\\000026", 200), "券\\A\\\\B\\000026" },
        { "a bar code's digits", ean13("5901234123457"), "5901234123457" },
        { "control bytes", QRCode::make("\x01\x02\x03 key", 200), std::nullopt },
        { "a zero byte inside", QRCode::make(std::string("ab\0cd", 5), 200), std::nullopt },
        { "bytes that are no UTF-8", QRCode::make("\xff\xfe\x80\x81", 200), std::nullopt },
        { "UTF-8 with a stray byte at the end", QRCode::make("访客\xe9", 200), std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.isEmpty());
        // allTypes lets the reader decide the kind itself; each picture must yield exactly one
        // code.
        auto codes = BarcodeReader::read(c.picture, BarcodeReader::allTypes());
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0].text, c.text);
        // For QR pictures, QRCode::scan must give the same text as BarcodeReader.
        if (codes[0].type == CodeType::QR) {
            EXPECT_EQ(QRCode::scan(c.picture), c.text);
        }
    }
}

// Content starting with "]Q2" is marked. A switch is a backslash and six digits. The part before
// any switch and the parts a switch selects as UTF-8 must be well formed; bytes after the other
// switch are accepted. A doubled backslash is a literal one, so "\\\\000003" starts no switch and
// the later \xe9 stays in the first part. A switch with five digits or a non-digit makes the
// content malformed. Empty content counts as well formed.
TEST(BarcodeContent, Utf8PartsFollowTheirCharacterSetSwitches)
{
    struct Case {
        const char* name;
        std::string content;
        bool wellFormed;
    };
    const Case cases[] {
        { "unmarked UTF-8", "访客", true },
        { "unmarked other bytes", "\xff\xfe", false },
        { "a Latin-1 part", "]Q2\\000003\xe9t\xe9", true },
        { "bad bytes in a UTF-8 part", "]Q2\\000003\xe9\\000026\xe9", false },
        { "bad bytes before the first switch", "]Q2\xe9\\000003\xe9", false },
        { "a doubled backslash is a literal one", "]Q2\\\\000003\xe9", false },
        { "a switch cut short", "]Q2\\00002", false },
        { "a switch that is not digits", "]Q2\\00002x", false },
        { "empty", "", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BarcodeReader::markedUtf8PartsAreWellFormed(c.content), c.wellFormed);
    }
}

TEST_F(MediaTest, LongPdf417AndAztecTextsComeThroughWhole)
{
    Settings::shared().set("camera_available", "true");
    struct Case {
        CodeType type;
        ui::Image code;
        std::string text;
    };
    // 1000 and 1500 characters test that long payloads are not cut short by the scanner.
    const Case cases[] {
        { CodeType::PDF417, codescenes::pdf417(codescenes::longText(1000)), codescenes::longText(1000) },
        { CodeType::Aztec, codescenes::aztec(codescenes::longText(1500)), codescenes::longText(1500) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        CodeScannerSession session;
        ASSERT_EQ(session.addCameraInput(), std::nullopt);
        session.setCodeTypes(session.availableCodeTypes());
        std::vector<ScannedCode> seen;
        session.setHandler([&](const std::vector<ScannedCode>& codes) { seen = codes; });
        session.start();
        // The frame is 200 pixels wider and 160 taller than the code, which sits at (100, 80): a
        // 100-pixel margin left and right and 80 above and below.
        Camera::setScene(
            codescenes::cameraFrame(c.code.pixelWidth() + 200, c.code.pixelHeight() + 160, { { c.code, 100, 80 } }));
        RunLoop::main().drain();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, c.type);
        ASSERT_TRUE(seen[0].text);
        // The sizes are compared first, so a truncated text shows up as a plain length difference
        // before the long text diff.
        EXPECT_EQ(seen[0].text->size(), c.text.size());
        EXPECT_EQ(seen[0].text, c.text);
    }
}

// Passes each pick on to the base, whose default answer dismisses the picker. didCancel does not
// call the base, so a cancel leaves the picker presented.
class RecordingPickerDelegate : public ImagePickerControllerDelegate {
public:
    void didFinishPickingImage(ImagePickerController& picker, const ui::Image& image) override
    {
        picked.push_back(image);
        ImagePickerControllerDelegate::didFinishPickingImage(picker, image);
    }
    void didCancel(ImagePickerController&) override { ++cancels; }
    std::vector<ui::Image> picked;
    int cancels { 0 };
};

TEST_F(MediaTest, PickerSourcesFollowTheCamera)
{
    using Source = ImagePickerController::SourceType;
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::SavedPhotosAlbum));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
    auto picker = std::make_shared<ImagePickerController>();
    // A refused camera source leaves the source type at PhotoLibrary.
    EXPECT_FALSE(picker->setSourceType(Source::Camera));
    EXPECT_EQ(picker->sourceType(), Source::PhotoLibrary);

    Settings::shared().set("camera_available", "true");
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
    // Availability follows the setting as soon as it changes, with no new picker.
    EXPECT_TRUE(picker->setSourceType(Source::Camera));
}

TEST_F(MediaTest, PickerHandsPicturesAndCancelsToItsDelegate)
{
    auto presenter = std::make_shared<ui::ViewController>();
    auto picker = std::make_shared<ImagePickerController>();
    auto delegate = std::make_shared<RecordingPickerDelegate>();
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, true);

    picker->cancel();
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_EQ(presenter->presentedViewController(), picker) << "a delegate that answers cancel dismisses itself";

    auto photo = solid(40, 30, 0xFF336699);
    // An empty image is ignored and the delegate is not called.
    picker->pick(ui::Image());
    EXPECT_TRUE(delegate->picked.empty()) << "an empty picture is no pick";
    picker->pick(photo);
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0], photo);
    EXPECT_EQ(presenter->presentedViewController(), nullptr) << "the default answer dismisses the picker";

    auto file = home.path() / "photo.png";
    std::ofstream(file, std::ios::binary) << photo.pngData();
    std::ofstream(home.path() / "notes.png") << "not a picture";
    // A file that does not decode as a picture returns false and delivers nothing. The delivered
    // width of 40 shows the PNG round trip kept the original size. Picks still reach the delegate
    // after the picker was dismissed.
    EXPECT_TRUE(picker->pickFile(file));
    EXPECT_FALSE(picker->pickFile(home.path() / "notes.png"));
    ASSERT_EQ(delegate->picked.size(), 2u);
    EXPECT_EQ(delegate->picked[1].pixelWidth(), 40);
}

TEST_F(MediaTest, LibraryShowsTheDemoFolderAndTheAlbum)
{
    auto library = home.path() / "library";
    std::filesystem::create_directories(library);
    for (auto name : { "b.JPG", "a.png", "readme.txt" })
        std::ofstream(library / name) << "x";
    Settings::shared().set("photo_library_dir", library.string());
    // Saved without a callback and without a drain, yet the album file is already listed below.
    PhotoAlbum::save(solid(8, 8, 0xFFFF0000));

    auto picker = std::make_shared<ImagePickerController>();
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& file : picker->photos())
            out.push_back(file.filename().string());
        return out;
    };
    // The library shows the folder's pictures, then the album's picture, in exactly this order,
    // and skips readme.txt.
    EXPECT_EQ(names(), (std::vector<std::string> { "a.png", "b.JPG", "IMG_0001.JPG" }));
    picker->setSourceType(ImagePickerController::SourceType::SavedPhotosAlbum);
    // The saved-photos source lists the album alone.
    EXPECT_EQ(names(), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_EQ(picker->view()->className(), std::string("View"));
}

TEST_F(MediaTest, LibraryOffersTheDemoPhotosWithoutASetting)
{
    // Without them a resident of the demo could not add a photo to anything they publish.
    auto photos = std::make_shared<ImagePickerController>()->photos();
    // With no photo_library_dir set, the library falls back to pictures in the resource directory,
    // and each of them must load.
    ASSERT_GE(photos.size(), 3u) << "no demo photos in " << ui::Image::resourceDirectory();
    for (auto& file : photos)
        EXPECT_FALSE(ui::Image::fromFile(file).isEmpty()) << file;
}

TEST_F(MediaTest, AlbumSavesJpegsIntoTheHome)
{
    std::vector<std::optional<std::string>> answers;
    auto remember = [&](const std::optional<std::string>& error) { answers.push_back(error); };
    PhotoAlbum::save(QRCode::make("pass", 300), remember);
    PhotoAlbum::save(solid(10, 20, 0xFF00FF00), remember);
    PhotoAlbum::save(ui::Image(), remember);
    Settings::shared().set("photo_album_access", "denied");
    PhotoAlbum::save(solid(10, 20, 0xFF00FF00), remember);
    // Four saves are queued. Their answers come only with the drain, in call order.
    EXPECT_TRUE(answers.empty()) << "answers come on the run loop";
    RunLoop::main().drain();

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_TRUE(answers[2].has_value()) << "no picture";
    // An empty picture and denied access each answer with a message. Only the two good saves
    // create files, numbered from IMG_0001.JPG in the Album folder under home.
    EXPECT_TRUE(answers[3].has_value()) << "access denied";
    auto saved = PhotoAlbum::savedPhotos();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], home.path() / "Album" / "IMG_0001.JPG");
    auto first = ui::Image::fromFile(saved[0]);
    // The QR code is still readable after being stored as a JPEG.
    EXPECT_EQ(QRCode::scan(first), "pass") << "the saved pass still scans";
    EXPECT_EQ(ui::Image::fromFile(saved[1]).pixelHeight(), 20);
}

// The album is a folder the app keeps: a link in its place, or in a picture's place inside it, is never followed. The
// pictures the link led to are neither listed as the album's nor written over.
TEST_F(MediaTest, TheAlbumFollowsNoLink)
{
    namespace fs = std::filesystem;
    auto outside = home.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "IMG_0001.JPG") << "another home's picture";
    std::ofstream(outside / "target") << "not the album's";
    auto album = home.path() / "Album";
    // The album's own path is made a link to a folder that already holds a picture with an album
    // name.
    fs::create_directory_symlink(outside, album);

    EXPECT_TRUE(PhotoAlbum::savedPhotos().empty()) << "the link's pictures are not the album's";
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(album))) << "a folder made anew";
    // The first listing moves the link aside under an "Album.damaged-" name and makes a real
    // folder. takeDamaged reports this once.
    EXPECT_TRUE(PhotoAlbum::takeDamaged());
    EXPECT_FALSE(PhotoAlbum::takeDamaged()) << "told once";
    size_t keptAside = 0;
    // Counts entries under home that carry the set-aside prefix and are still links; exactly one
    // must exist.
    for (auto& entry : fs::directory_iterator(home.path()))
        keptAside
            += entry.path().filename().string().starts_with("Album.damaged-") && fs::is_symlink(entry.symlink_status());
    EXPECT_EQ(keptAside, 1u) << "the link kept aside as it was";

    // Links inside the album: where the first picture's partial file went, and a picture's name.
    fs::create_symlink(outside / "target", album / ".IMG_0001.JPG.part");
    fs::create_symlink(outside / "IMG_0001.JPG", album / "IMG_0003.JPG");
    std::optional<std::string> answer { "none" };
    PhotoAlbum::save(solid(8, 8, 0xFFFF0000), [&](const std::optional<std::string>& error) { answer = error; });
    PhotoAlbum::save(solid(8, 8, 0xFF00FF00));
    RunLoop::main().drain();
    // The save still succeeds although a link sits at the partial file's path.
    EXPECT_EQ(answer, std::nullopt);
    std::ifstream target(outside / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "not the album's") << "never written through";
    std::vector<std::string> names;
    for (auto& file : PhotoAlbum::savedPhotos())
        names.push_back(file.filename().string());
    // The two saves take IMG_0001 and IMG_0002. The link named IMG_0003.JPG is not listed.
    EXPECT_EQ(names, (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" })) << "a link is no saved picture";
    // The picture stands where the link is not followed, as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(album / "IMG_0001.JPG")));

    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerController::SourceType::SavedPhotosAlbum);
    EXPECT_EQ(picker->photos().size(), 2u) << "nor offered by the picker";
}

TEST_F(MediaTest, SoundsAndVibrationsAreRecorded)
{
    std::filesystem::create_directories(home.path() / "sounds");
    std::ofstream(home.path() / "sounds" / "4514.wav") << "RIFF";
    auto id = Sound::createSystemSound(home.path() / "sounds" / "4514.wav");
    EXPECT_NE(id, 0u);
    // A missing file gives 0 instead of an id.
    EXPECT_EQ(Sound::createSystemSound(home.path() / "sounds" / "missing.wav"), 0u);
    Sound::playAlertSound(id);
    Sound::vibrate();
    // Each alert and vibration is recorded in call order. The vibration entry carries
    // VibrateSystemSoundID, an empty path and false.
    EXPECT_EQ(Sound::played(),
        (std::vector<Sound::Played> { { id, (home.path() / "sounds" / "4514.wav").string(), true },
            { Sound::VibrateSystemSoundID, "", false } }));
    EXPECT_EQ(Sound::vibrationCount(), 1u);
}

TEST_F(MediaTest, DeviceDescribesItself)
{
    EXPECT_EQ(Device::model(), "Brellisk Desktop");
    EXPECT_EQ(Device::systemVersion(), "9.0");
    struct Case {
        std::string a;
        std::string b;
        int order;
    };
    // Components compare as numbers, so 10.0 is after 8.0. Missing components count as zero, so 8
    // equals 8.0 and 8.0.1 is after 8.0. The result is -1, 0 or 1.
    for (auto& c : std::vector<Case> { { "9.0", "8.0", 1 }, { "10.0", "8.0", 1 }, { "8", "8.0", 0 },
             { "7.1.2", "8.0", -1 }, { "8.0.1", "8.0", 1 } })
        EXPECT_EQ(Device::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The system_version setting replaces the reported version, so 7.1 is below 8.0.
    Settings::shared().set("system_version", "7.1");
    EXPECT_FALSE(Device::isSystemVersionAtLeast("8.0"));

    auto id = Device::identifierForVendor();
    EXPECT_EQ(id.size(), 36u);
    // Reloading the defaults stands in for a relaunch. The same 36-character id afterwards shows
    // it is stored, not made anew.
    foundation::UserDefaults::standard().reload();
    EXPECT_EQ(Device::identifierForVendor(), id) << "kept across launches";
}

}
