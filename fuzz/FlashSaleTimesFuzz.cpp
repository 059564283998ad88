// Reads any bytes as a flash-sale goods' start and end texts and checks what the count-down promises of them:
// a text only ticks when it counts days, a sale that has not started or is over never counts as running, and
// the phase and the text agree.
#include "mall/flashsale/LimitBuyCountDown.h"
#include "platform/foundation/DateFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto cut = text.find('|');
    auto start = text.substr(0, cut);
    auto end = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    static const auto now = *foundation::DateFormat::parse("2026-06-13 10:00:00", "yyyy-MM-dd HH:mm:ss");
    auto countDown = LimitBuyCountDown::at(start, end, now);
    auto phase = LimitBuyCountDown::phase(start, end, now);
    if (phase == LimitBuyCountDown::Phase::Ended && countDown.text != std::optional<std::string>("已结束"))
        std::abort();
    if (countDown.ticks) {
        auto& shown = *countDown.text;
        bool counts = shown.find("天") != std::string::npos && shown.find("秒") != std::string::npos;
        if (!counts || phase == LimitBuyCountDown::Phase::Ended)
            std::abort();
        bool before = shown.find("后开始") != std::string::npos;
        if (before != (phase == LimitBuyCountDown::Phase::NotStarted))
            std::abort();
    }
    return 0;
}
