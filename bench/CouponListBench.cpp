// My coupons with 100 coupons of the resident: the page opened, its first page asked of the stand-in operator
// on loopback, laid out and painted at 2x: the first frame (goal <= 4 ms at 2x).
#include "BenchSupport.h"
#include "LaunchHome.h"
#include "SignedInWindow.h"

#include "groupbuy/coupons/CouponViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "server/CouponService.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Painting scale: the surface is 750 by 1334 pixels for the 375 by 667 page.
constexpr double kScale = 2;
constexpr int kCoupons = 100;

// Each frame's time, kept outside the benchmark so main can take the median.
std::vector<double> frameMs;

std::vector<operatorstub::CouponService::Fields> coupons()
{
    std::vector<operatorstub::CouponService::Fields> made;
    for (int n = 1; n <= kCoupons; ++n) {
        auto number = std::to_string(n);
        // Coupon kinds cycle 2, 3, 4, 5, 1: coupon 5 has kind 1.
        auto kind = std::to_string(n % 5 + 1);
        made.push_back({ { "cpId", "B" + number }, { "cpNo", "88020" + number }, { "ticketstype", kind },
            { "preferentialPrice", "20" }, { "discount", "85" }, { "conditionsPrice", "100" }, { "buyNumber", "2" },
            { "givenNumber", "1" }, { "sellerName", "邻家生鲜" }, { "property", "商品" }, { "cpModule", "社区商城" },
            { "logo", "logos/s01.png" }, { "startDate", "2026-01-01 00:00:00" }, { "endDate", "2027-12-31 23:59:59" },
            { "state", "1" } });
    }
    return made;
}

void BM_CouponListFirstFrame(benchmark::State& state)
{
    LaunchHome launchHome { true };
    SignedInWindow window { foundation::AppHome::root() / "operator", {} };
    // Set once before the loop, so every frame asks for the same 100 coupons.
    window.services.module<operatorstub::CouponService>().setCoupons(coupons());
    // Made outside the loop, so making the surface is not timed.
    auto* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    // The library may call the benchmark more than once to choose its iteration count; clearing
    // keeps only the last call's frames.
    frameMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        window.show(std::make_shared<CouponViewController>());
        SignedInWindow::settle(false);
        window.paint(surface, kScale);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        // With UseManualTime this duration, from showing to painted, replaces the library's own
        // timing.
        state.SetIterationTime(elapsed.count());
        frameMs.push_back(elapsed.count() * 1000);
    }
    cairo_surface_destroy(surface);
}
// MinTime of 0.5 s runs enough frames for a steady median.
BENCHMARK(BM_CouponListFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    // Set before any page is made, so every frame lays out with the same font.
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // frameMs is empty when the benchmark was filtered out, and nothing is printed then.
    if (!frameMs.empty())
        std::printf("my coupons with %d coupons, first frame (page asked, laid out, painted at 2x): median %.2f ms over "
                    "%zu frames (goal <= 4 ms)\n",
            kCoupons, median(frameMs), frameMs.size());
    benchmark::Shutdown();
}
