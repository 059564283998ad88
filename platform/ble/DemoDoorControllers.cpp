/*
 * Builds the demo door controllers from one settings string. parse splits it into ";" entries,
 * takes a trimmed name before the first ":" and comma-separated FIDs after it, and drops entries
 * whose name or FIDs fall outside the limits. installFromSettings turns each kept entry into a
 * controller, with a signal that gets weaker down the list.
 */
#include "platform/ble/DemoDoorControllers.h"

#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace ble {

namespace {

    // Always returns at least one part. For example, "a;;b;" gives "a", "", "b" and "", and an
    // empty text gives one empty part.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            auto end = text.find(separator, start);
            parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    // Only spaces and tabs are stripped, and a text made of nothing else becomes empty.
    std::string trimmed(const std::string& text)
    {
        auto begin = text.find_first_not_of(" \t");
        if (begin == std::string::npos)
            return {};
        auto end = text.find_last_not_of(" \t");
        return text.substr(begin, end - begin + 1);
    }

    // Accepts only bytes from space to tilde, so a FID with any control or non-ASCII byte is
    // refused. An empty text passes.
    bool isPrintableAscii(const std::string& text)
    {
        for (unsigned char c : text) {
            if (c < 0x20 || c > 0x7E)
                return false;
        }
        return true;
    }

}

std::vector<DemoDoorControllers::Entry> DemoDoorControllers::parse(const std::string& text)
{
    std::vector<Entry> entries;
    size_t number = 0;
    for (auto& part : split(text, ';')) {
        // The counter also counts blank parts, so the number in the warning matches the entry's
        // position in the setting.
        ++number;
        auto item = trimmed(part);
        if (item.empty())
            continue;
        auto colon = item.find(':');
        Entry entry;
        // Without a colon the whole item becomes the name and no FIDs are read, so the entry is
        // skipped for having none.
        entry.localName = trimmed(item.substr(0, colon));
        if (colon != std::string::npos) {
            for (auto& fid : split(item.substr(colon + 1), ',')) {
                auto clean = trimmed(fid);
                if (!clean.empty())
                    entry.fids.push_back(clean);
            }
        }
        bool fidsUsable = !entry.fids.empty();
        for (auto& fid : entry.fids)
            fidsUsable = fidsUsable && fid.size() <= 127 && isPrintableAscii(fid);
        if (entry.localName.empty() || entry.localName.size() > SimulatedDoorController::kMaxLocalNameBytes
            || !fidsUsable) {
            foundation::Log::warning("DemoDoorControllers: skipping entry " + std::to_string(number)
                + " of demo_door_controllers, expected \"name:fid,fid\" with a name of 1 to 29 bytes and FIDs of "
                  "1 to 127 ASCII characters");
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

size_t DemoDoorControllers::installFromSettings()
{
    auto text = foundation::Settings::shared().get("demo_door_controllers");
    if (!text)
        return 0;
    auto entries = parse(*text);
    // Nearer controllers first, as a person walking up to the gates would hear them.
    int rssi = -50;
    for (auto& entry : entries) {
        auto controller = std::make_shared<SimulatedDoorController>(entry.localName, rssi);
        for (auto& fid : entry.fids)
            controller->acceptFid(fid);
        SimulatedAir::shared().add(controller);
        foundation::Log::info(
            "DemoDoorControllers: \"" + entry.localName + "\" with " + std::to_string(entry.fids.size()) + " FIDs");
        rssi = std::max(rssi - 10, -95);
    }
    // Counts the parsed entries, all of which were added to the air.
    return entries.size();
}

}
