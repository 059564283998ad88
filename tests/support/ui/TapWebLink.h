#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/web/WebView.h"
#include "tests/support/ui/UiHarness.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where the page shows each link of the text on its first character, in the page's own coordinates, top to bottom.
inline std::vector<ui::Point> webLinkPoints(web::WebView& page, const std::string& text)
{
    std::vector<ui::Point> points;
    const auto& links = page.links();
    for (const auto& piece : page.pageLayout().pieces()) {
        for (const auto& span : piece.links) {
            if (span.link < 0 || static_cast<size_t>(span.link) >= links.size() || links[span.link].text != text)
                continue;
            auto before = piece.text.string().substr(0, piece.text.byteOffset(span.location));
            double x
                = piece.frame.minX() + ui::TextMeasurer::shared().measure(before, piece.measureFont, 0, 0).width + 3;
            double y = piece.frame.minY() + 3;
            auto offset = page.scrollView()->contentOffset();
            points.push_back({ x - offset.x, y - offset.y });
        }
    }
    return points;
}

// The first of them; none when no link shows the text.
inline std::optional<ui::Point> webLinkPoint(web::WebView& page, const std::string& text)
{
    auto points = webLinkPoints(page, text);
    return points.empty() ? std::nullopt : std::optional(points.front());
}

// Taps a link of the page on its first character, where the page shows it, as a person would. False when
// no link shows the text.
inline bool tapWebLink(UiHarness& harness, web::WebView& page, const std::string& text)
{
    auto point = webLinkPoint(page, text);
    return point && harness.tapAt(page.shared_from_this(), *point);
}
}
