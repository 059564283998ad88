#pragma once

#include "platform/foundation/Clock.h"

#include <optional>
#include <string>

namespace foundation {

// Date patterns in the Unicode style the app uses ("yyyy-MM-dd HH:mm:ss", "yyMMddHHmmss",
// "yyyy-MM-dd", "HH:mm", "MM月dd日", ...), in local time. Supported fields: yyyy yy MM M dd d HH H mm ss SSS;
// letters in single quotes and every other character are literal.
namespace DateFormat {

std::string format(Clock::TimePoint instant, const std::string& pattern);
std::optional<Clock::TimePoint> parse(const std::string& text, const std::string& pattern);

}

}
