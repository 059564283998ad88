#include "platform/foundation/RunLoop.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/render/Pixels.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace web;

namespace {

// Refuses every link it is asked about, so that a tapped link is recorded and the page stays to be tapped again.
class LinkRecordingDelegate : public WebViewDelegate {
public:
    bool shouldStartLoadWithRequest(WebView&, const std::string& url, NavigationType type) override
    {
        if (type == NavigationType::LinkClicked)
            reached.push_back(url);
        return type != NavigationType::LinkClicked;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }

    // The links followed and the app's functions called, in turn.
    std::vector<std::string> reached;
    int finished { 0 };
};

// Rows of a snapshot, in points from the view's top, that hold ink.
struct Band {
    double top { 0 };
    double bottom { 0 };
};

// Ink as a person sees it on the white page: the tinted links and the grey text (the links' softened edges are
// neither).
bool isLinkInk(const pixels::Rgba& c) { return c.blue - c.red > 100; }
bool isTextInk(const pixels::Rgba& c) { return c.red < 200 && c.blue - c.red < 30; }
bool isInk(const pixels::Rgba& c) { return isLinkInk(c) || isTextInk(c); }

// The lines of text drawn in the image: bands of rows with ink, separated by rows without.
std::vector<Band> drawnLines(const ui::Image& image)
{
    std::vector<Band> lines;
    bool inLine = false;
    for (int py = 0; py < image.pixelHeight(); ++py) {
        bool ink = false;
        for (int px = 0; px < image.pixelWidth() && !ink; ++px)
            ink = isInk(pixels::at(image, px, py));
        double y = py / image.scale();
        if (ink && !inLine)
            lines.push_back({ y, y });
        if (ink)
            lines.back().bottom = y + 1 / image.scale();
        inLine = ink;
    }
    // An underline may stand apart below its line's glyphs: a band too thin for a line of text joins the one above.
    constexpr double thinnest = 3;
    for (size_t i = 1; i < lines.size();) {
        if (lines[i].bottom - lines[i].top < thinnest) {
            lines[i - 1].bottom = lines[i].bottom;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return lines;
}

// The box (in points) of the ink of a kind within a drawn line, left of a limit; none when there is none.
std::optional<ui::Rect> inkBox(const ui::Image& image, const Band& line, bool (*isKind)(const pixels::Rgba&),
    double before = std::numeric_limits<double>::infinity())
{
    double width = std::min(before, image.pixelWidth() / image.scale());
    int minX = image.pixelWidth(), maxX = -1, minY = image.pixelHeight(), maxY = -1;
    pixels::forEach(image, ui::Rect(0, line.top, width, line.bottom - line.top), [&](int px, int py) {
        if (!isKind(pixels::at(image, px, py)))
            return;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    });
    if (maxX < 0)
        return std::nullopt;
    double scale = image.scale();
    return ui::Rect(minX / scale, minY / scale, (maxX + 1 - minX) / scale, (maxY + 1 - minY) / scale);
}

}

// A list item whose text wraps in a phone's width, with a link or a button somewhere in it. Taps go through the
// window, as a finger's would, to where the painted page shows the link: the centre of its ink on each of its lines
// reaches it, the plain text just before it on that line does not.
TEST(WebLinkTapTest, ATapOnALinkReachesItOnEveryLineItIsDrawnOn)
{
    struct Case {
        const char* name;
        std::string item;
        // The lines of the item (1 for its first) that show the link, as the page is drawn.
        std::vector<int> lines;
        // What one tap on the link reaches.
        const char* reached;
    };
    const std::string order = "家庭保洁 · 订单编号 20261213080000101";
    const std::string pay = "<button onclick=\"clickOnIOSForOrderInfo('page-V4003','20261213080000101',80.00)\">"
                            "去支付</button>";
    const char* followed = "http://127.0.0.1:9/orders/detail";
    const char* called = R"(clickOnIOSForOrderInfo ["page-V4003","20261213080000101",80.0])";
    for (const auto& c : std::vector<Case> {
             { "a link on the first line", "<a href=\"detail\">查看详情</a> " + order + " · ￥80.00 待付款", { 1 },
                 followed },
             { "a link wholly on a wrapped line", order + " · ￥80.00 待付款 <a href=\"detail\">查看详情</a>", { 2 },
                 followed },
             { "a button wholly on a wrapped line",
                 order + " · ￥80.00 <span id=\"paid-20261213080000101\">待付款</span> " + pay, { 2 }, called },
             { "a link that wraps across two lines", order + " <a href=\"detail\">查看订单详情与服务记录</a>", { 1, 2 },
                 followed },
         }) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<ui::Window>();
        auto view = ui::make<WebView>(ui::Rect(0, 64, 375, 603));
        auto delegate = std::make_shared<LinkRecordingDelegate>();
        view->setDelegate(delegate);
        view->scriptBridge().setFunction("clickOnIOSForOrderInfo", [&](const ScriptBridge::Arguments& arguments) {
            delegate->reached.push_back("clickOnIOSForOrderInfo " + nlohmann::json(arguments).dump());
            return nlohmann::json();
        });
        window->addSubview(view);
        window->layoutIfNeeded();
        view->loadHTMLString(
            "<html><body><ul><li>" + c.item + "</li></ul></body></html>", "http://127.0.0.1:9/orders/");
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return delegate->finished > 0; }, std::chrono::seconds(5)));
        window->layoutIfNeeded();

        auto image = render::snapshot(*view);
        auto lines = drawnLines(image);
        std::vector<int> linkLines;
        // Where the link is drawn on each of its lines, and the plain text just before it there, if any.
        std::vector<std::pair<ui::Point, std::optional<ui::Point>>> taps;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto link = inkBox(image, lines[i], isLinkInk);
            if (!link)
                continue;
            linkLines.push_back(static_cast<int>(i) + 1);
            std::optional<ui::Point> before;
            if (auto text = inkBox(image, lines[i], isTextInk, link->minX()))
                before = ui::Point { text->maxX() - 2, link->midY() };
            taps.emplace_back(ui::Point { link->midX(), link->midY() }, before);
        }
        EXPECT_EQ(linkLines, c.lines) << "the item is drawn in " << lines.size() << " lines";

        testsupport::UiHarness harness(window);
        auto tap = [&](ui::Point point) {
            delegate->reached.clear();
            EXPECT_TRUE(harness.tapAt(view, point));
            return delegate->reached;
        };
        auto where = [&](ui::Point point) {
            auto inWindow = view->convertPointToView(point, nullptr);
            std::ostringstream text;
            text << " at " << inWindow.x << "," << inWindow.y << " in the window";
            return text.str();
        };
        for (auto [link, before] : taps) {
            EXPECT_EQ(tap(link), std::vector<std::string> { c.reached }) << "a tap on the link" << where(link);
            if (before) {
                EXPECT_EQ(tap(*before), std::vector<std::string> {})
                    << "a tap on the text before the link" << where(*before);
            }
        }
    }
}
