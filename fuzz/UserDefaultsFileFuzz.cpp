// Reads any bytes as a user defaults file, whole or damaged, writes what it kept the way the store saves it,
// and checks that the written file reads back whole with every key and every value as it was kept: a value
// changed on the way (a number's kind or digits, a text's bytes, a list's JSON) is a fault.
//
// The same bytes also describe a file the store wrote and one damage to it (cut short, or one byte replaced,
// put in or taken out); what the reader says it lost is checked against what the damage took. A count is said
// only when the loss is Counted, and then it is never more than the members the damage took, nor fewer than those
// it took without leaving a changed member in their place (a damaged key or value that still reads cannot be told
// from a setting). Whatever the loss, every member before the damage is kept as it was.
#include "platform/foundation/UserDefaultsFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using foundation::UserDefaultsFile;
using foundation::Value;

void checkReadAndWrittenBack(const std::string& text)
{
    auto file = UserDefaultsFile::read(text);
    if (file.whole && (!file.lost.empty() || file.unnamedLost != 0 || file.loss != UserDefaultsFile::Loss::Counted))
        std::abort();
    for (auto& key : file.lost)
        if (file.values.contains(key) || file.others.contains(key))
            std::abort();
    for (auto& [key, value] : file.values)
        if (file.others.contains(key))
            std::abort();

    auto again = UserDefaultsFile::read(file.text());
    if (!again.whole || !again.lost.empty())
        std::abort();
    // What was read is UTF-8 already, so the writer replaces nothing and no two keys can merge.
    if (again.values != file.values || again.others != file.others)
        std::abort();
}

// The members a file of settings holds, from fields separated by a zero byte, taken in pairs. A key is its field
// twice with "|" between (the field's own bars left out), so that one damaged byte never turns one key into another.
foundation::ValueMap membersOf(std::string_view bytes)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= bytes.size();) {
        size_t end = std::min(bytes.find('\0', start), bytes.size());
        fields.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    foundation::ValueMap members;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        std::string half;
        for (char c : fields[i].substr(0, 8))
            if (c != '|')
                half += c;
        auto field = fields[i + 1];
        if (half.empty() || field.empty())
            continue;
        auto rest = field.substr(1);
        std::string key = half + "|" + half;
        switch (static_cast<unsigned char>(field[0]) % 4) {
        case 0:
            members[key] = std::string(rest);
            break;
        case 1: {
            int64_t number = 0;
            std::memcpy(&number, rest.data(), std::min(rest.size(), sizeof number));
            members[key] = number;
            break;
        }
        case 2: {
            double number = 0;
            std::memcpy(&number, rest.data(), std::min(rest.size(), sizeof number));
            if (std::isfinite(number))
                members[key] = number;
            break;
        }
        default:
            members[key] = !rest.empty() && (rest[0] & 1);
            break;
        }
    }
    return members;
}

void checkOneDamage(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    UserDefaultsFile written;
    written.values = membersOf(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));
    std::string text = written.text();
    // The members as the store reads its own file back: texts that were not UTF-8 are mended on the way.
    auto original = UserDefaultsFile::read(text);
    if (!original.whole || !original.others.empty())
        std::abort();

    size_t at = ((size_t(data[1]) << 8) | data[2]) % (text.size() + 1);
    char byte = static_cast<char>(data[3]);
    std::string damaged = text;
    switch (data[0] % 4) {
    case 0:
        damaged.resize(at);
        break;
    case 1:
        if (at < damaged.size())
            damaged[at] = byte;
        break;
    case 2:
        damaged.insert(at, 1, byte);
        break;
    default:
        if (at < damaged.size())
            damaged.erase(at, 1);
        break;
    }
    auto file = UserDefaultsFile::read(damaged);
    if (file.whole)
        return;

    // Each member stands on a line of its own; those on lines that end before the damage are untouched by it.
    std::map<std::string, size_t> lineEnds;
    size_t lines = 0;
    for (size_t lineStart = text.find('\n') + 1, lineEnd; (lineEnd = text.find('\n', lineStart)) != std::string::npos;
         lineStart = lineEnd + 1) {
        auto line = text.substr(lineStart, lineEnd - lineStart);
        if (line.ends_with(','))
            line.pop_back();
        for (auto& [key, value] : UserDefaultsFile::read("{" + line + "}").values)
            lineEnds[key] = lineEnd;
        ++lines;
    }
    // Keys that differ only in bytes that are not UTF-8 are written as one key twice; which member is lost then
    // cannot be told by key.
    if (lineEnds.size() + 1 != lines)
        return;
    size_t taken = 0;
    for (auto& [key, value] : original.values) {
        auto kept = file.values.find(key);
        if (kept != file.values.end() && kept->second == value)
            continue;
        ++taken;
        if (!lineEnds.contains(key) || lineEnds[key] < at)
            std::abort();
    }
    size_t changed = 0;
    for (auto& [key, value] : file.values) {
        auto was = original.values.find(key);
        if (was == original.values.end() || was->second != value)
            ++changed;
    }
    changed += file.others.size();
    if (file.loss == UserDefaultsFile::Loss::Counted
        && (file.lostCount() > taken || file.lostCount() + changed < taken))
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkReadAndWrittenBack(std::string(reinterpret_cast<const char*>(data), size));
    checkOneDamage(data, size);
    return 0;
}
