#pragma once

#include <string>
#include <string_view>

namespace Helper {

// True when at least one user-visible character of the text counts as emoji by the rules the order
// remark check has always used (surrogate pairs in U+1D000..U+1F77F, a keycap sequence, or one of the
// listed symbols on its own). The rules look at UTF-16 units, so the UTF-8 text is converted first.
bool stringContainsEmoji(const std::string& utf8);
bool stringContainsEmoji(std::u16string_view utf16);

}
