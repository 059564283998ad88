// Snapshots of whole windows as PNG files, and drawing state kept by the context.
#include "tests/render/Pixels.h"

#include "platform/foundation/Settings.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei"); }
    testsupport::TestHome home;
};

TEST_F(SnapshotTest, WritesAWindowAsAPngOfTwiceItsPointSize)
{
    auto window = ui::make<ui::Window>();
    window->setBackgroundColor(ui::Color::whiteColor());
    auto banner = ui::make<ui::View>(ui::Rect(0, 0, 375, 64));
    banner->setBackgroundColor(ui::Color::rgb255(230, 60, 40));
    window->addSubview(banner);
    auto title = ui::make<ui::Label>(ui::Rect(0, 20, 375, 44));
    title->setText("翠湖花园 · 物业服务");
    title->setTextColor(ui::Color::whiteColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::boldSystemFont(18));
    window->addSubview(title);
    auto body = ui::make<ui::Label>(ui::Rect(16, 80, 343, 120));
    body->setNumberOfLines(0);
    body->setText("尊敬的业主：本周六上午九点至十一点停水检修，请提前做好储水准备。Water is off on Saturday 9-11 am.");
    window->addSubview(body);

    auto path = home.path() / "window.png";
    ASSERT_TRUE(render::writePNG(*window, path));
    auto image = ui::Image::fromFile(path);

    ASSERT_EQ(image.pixelWidth(), 750);
    ASSERT_EQ(image.pixelHeight(), 1334);
    EXPECT_EQ(pixels::at(image, 4, 4), (pixels::Rgba { 230, 60, 40, 255 }));
    EXPECT_EQ(pixels::at(image, 4, 1300), (pixels::Rgba { 255, 255, 255, 255 }));
    // The body text is there: dark pixels inside its frame (the file reads back at scale 1).
    int dark = 0;
    auto frame = body->frame();
    ui::Rect inPixels(frame.x() * 2, frame.y() * 2, frame.width() * 2, frame.height() * 2);
    pixels::forEach(image, inPixels, [&](int x, int y) {
        auto c = pixels::at(image, x, y);
        dark += c.red < 100 && c.green < 100 && c.blue < 100;
    });
    EXPECT_GT(dark, 1000);
}

// The file holds the painted pixels themselves: opaque pictures as RGB, pictures with see-through parts with
// their alpha, read back as painted (within the rounding of premultiplied colour). A tall picture is
// compressed in bands on several threads at once; it reads back whole, each band's rows in their place.
TEST_F(SnapshotTest, TheFileReadsBackAsThePaintedPixels)
{
    struct Case {
        const char* name;
        ui::Color background;
        double height;
    };
    const Case cases[] = {
        { "opaque", ui::Color::rgb255(30, 140, 90), 40 },
        { "see-through", ui::Color::white(0.2, 0.5), 40 },
        { "clear", ui::Color::clear(), 40 },
        { "tall opaque", ui::Color::rgb255(30, 140, 90), 600 },
        { "tall see-through", ui::Color::white(0.2, 0.5), 600 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = ui::make<ui::View>(ui::Rect(0, 0, 60, c.height));
        view->setBackgroundColor(c.background);
        auto patch = ui::make<ui::View>(ui::Rect(10, 10, 20, 10));
        patch->setBackgroundColor(ui::Color::rgb255(230, 60, 40));
        view->addSubview(patch);
        // Stripes across the whole height, so that rows differ from band to band.
        for (double y = 30; y + 7 < c.height; y += 23) {
            auto stripe = ui::make<ui::View>(ui::Rect(y / 20, y, 40, 7));
            stripe->setBackgroundColor(ui::Color::rgb255(static_cast<int>(y) % 256, 90, 200));
            view->addSubview(stripe);
        }
        auto path = home.path() / (std::string(c.name) + ".png");
        ASSERT_TRUE(render::writePNG(*view, path));
        auto painted = render::snapshot(*view);
        auto read = ui::Image::fromFile(path);
        ASSERT_EQ(read.pixelWidth(), painted.pixelWidth());
        ASSERT_EQ(read.pixelHeight(), painted.pixelHeight());
        int differing = 0;
        pixels::forEach(read, ui::Rect(0, 0, read.pixelWidth(), read.pixelHeight()),
            [&](int x, int y) { differing += !pixels::near(pixels::at(read, x, y), pixels::at(painted, x, y), 2); });
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(pixels::at(read, 30, 30), (pixels::Rgba { 230, 60, 40, 255 }));
    }
}

// A run that pictures its first screen has the picture's memory cleared while it starts. That memory serves one
// picture of its size and starts clear under see-through views; a picture of another size, and a second one of
// that size, are painted on memory of their own. Each file must read back as the same view painted afresh.
TEST_F(SnapshotTest, APreparedPictureServesOnePictureOfItsSizeAndStartsClear)
{
    render::prepareSnapshot(ui::Size(60, 40));
    struct Case {
        const char* name;
        ui::Size size;
        ui::Color patch;
        double patchX;
    };
    const Case cases[] = {
        { "another size first", { 30, 20 }, ui::Color::rgb255(230, 60, 40), 2 },
        { "the prepared size", { 60, 40 }, ui::Color::rgb255(30, 140, 90), 10 },
        { "the prepared size again", { 60, 40 }, ui::Color::rgb255(40, 60, 230), 30 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = ui::make<ui::View>(ui::Rect(0, 0, c.size.width, c.size.height));
        view->setBackgroundColor(ui::Color::white(0.2, 0.5));
        auto patch = ui::make<ui::View>(ui::Rect(c.patchX, 5, 10, 10));
        patch->setBackgroundColor(c.patch);
        view->addSubview(patch);
        auto path = home.path() / (std::string(c.name) + ".png");
        ASSERT_TRUE(render::writePNG(*view, path));
        auto read = ui::Image::fromFile(path);
        auto painted = render::snapshot(*view);
        ASSERT_EQ(read.pixelWidth(), static_cast<int>(c.size.width * 2));
        ASSERT_EQ(read.pixelHeight(), static_cast<int>(c.size.height * 2));
        int differing = 0;
        pixels::forEach(read, ui::Rect(0, 0, read.pixelWidth(), read.pixelHeight()),
            [&](int x, int y) { differing += !pixels::near(pixels::at(read, x, y), pixels::at(painted, x, y), 2); });
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(SnapshotTest, FailsOnAnUnwritablePathAndOnAnEmptyView)
{
    auto view = ui::make<ui::View>(ui::Rect(0, 0, 10, 10));
    EXPECT_FALSE(render::writePNG(*view, home.path() / "missing" / "folder" / "view.png"));
    auto empty = ui::make<ui::View>(ui::Rect(0, 0, 0, 10));
    EXPECT_FALSE(render::writePNG(*empty, home.path() / "empty.png"));
    EXPECT_TRUE(render::snapshot(*empty).isEmpty());
}

// An older picture in the picture's place is replaced by a new file. Anything else that stands there (a pipe, a
// folder, a link to a file elsewhere) is refused and left as it was: never replaced, written through or waited on.
TEST_F(SnapshotTest, APictureReplacesOnlyARegularFile)
{
    namespace fs = std::filesystem;
    auto view = ui::make<ui::View>(ui::Rect(0, 0, 10, 10));
    view->setBackgroundColor(ui::Color::whiteColor());
    auto outside = home.path() / "elsewhere.txt";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> put;
        bool written;
    };
    const Case cases[] = {
        { "a pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false },
        { "a link to a file elsewhere", [&](const fs::path& path) { fs::create_symlink(outside, path); }, false },
        { "a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }, false },
        { "a folder", [](const fs::path& path) { fs::create_directory(path); }, false },
        { "an older picture", [](const fs::path& path) { std::ofstream(path) << "old"; }, true },
        { "nothing", [](const fs::path&) {}, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(outside, std::ios::trunc) << "kept";
        auto path = home.path() / "brellisk-snapshot.png";
        fs::remove_all(path);
        c.put(path);
        auto type = fs::symlink_status(path).type();
        // A writer that opens the pipe would wait for a reader: one comes after a while, so that the test ends
        // either way.
        auto written = std::async(std::launch::async, [&] { return render::writePNG(*view, path); });
        if (written.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "the picture waited on what stood in its place";
            int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            written.wait();
            ::close(reader);
            continue;
        }
        EXPECT_EQ(written.get(), c.written);
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(ui::Image::fromFile(path).pixelWidth(), 20);
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), type) << "left as it was";
        }
        std::ifstream kept(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept") << "nothing written through a link";
        for (auto& entry : fs::directory_iterator(home.path()))
            EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos) << "no temporary file left";
    }
}

TEST_F(SnapshotTest, LaysTheTreeOutFirst)
{
    struct Stretching : ui::View {
        using View::View;
        void layoutSubviews() override
        {
            if (!subviews().empty())
                subviews().front()->setFrame(bounds());
        }
    };
    auto view = ui::make<Stretching>(ui::Rect(0, 0, 40, 40));
    auto fill = ui::make<ui::View>(ui::Rect(0, 0, 1, 1));
    fill->setBackgroundColor(ui::Color::blueColor());
    view->addSubview(fill);
    auto image = render::snapshot(*view, 1);

    EXPECT_EQ(pixels::at(image, 39, 39), (pixels::Rgba { 0, 0, 255, 255 }));
}

// A view's own drawing may fade what it draws; the fade ends with the matching restore.
TEST_F(SnapshotTest, ContextAlphaAppliesUntilRestore)
{
    struct Fading : ui::View {
        using View::View;
        void draw(ui::GraphicsContext& context) override
        {
            context.save();
            context.setAlpha(0.5);
            context.fillRect({ 0, 0, 10, 10 }, ui::Color::redColor());
            context.drawText(ui::AttributedString("■■■"), { 0, 10, 60, 20 }, ui::Font::systemFont(17),
                ui::Color::black(), ui::TextAlignment::Left, ui::LineBreakMode::Clip, 1, true);
            context.restore();
            context.fillRect({ 10, 0, 10, 10 }, ui::Color::redColor());
        }
    };
    auto view = ui::make<Fading>(ui::Rect(0, 0, 60, 30));
    auto image = render::snapshot(*view);

    EXPECT_TRUE(pixels::near(pixels::atPoint(image, 5, 5), { 255, 0, 0, 128 })) << pixels::atPoint(image, 5, 5);
    EXPECT_EQ(pixels::atPoint(image, 15, 5), (pixels::Rgba { 255, 0, 0, 255 }));
    int maxAlpha = 0;
    pixels::forEach(image, ui::Rect(0, 10, 60, 20),
        [&](int x, int y) { maxAlpha = std::max(maxAlpha, pixels::at(image, x, y).alpha); });
    EXPECT_NEAR(maxAlpha, 128, 3);
}

}
