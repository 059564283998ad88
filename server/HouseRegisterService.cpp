/*
 * Answers the house register module from a tree of projects, buildings, units, floors and rooms
 * that the constructor builds once from a JSON seed, making every id and room number from each
 * building's counts. install() registers every operation under kModule, and each handler passes
 * its name to answer(), which picks the method. A step resolves the request's chain of ids through
 * project(), building(), cell() and floor(), each searching only inside the level above, and
 * writes what it finds as "houseInfo" items. Only authOwenerLocation adds to the address book, and
 * its check and add run under m_authMutex.
 */
#include "server/HouseRegisterService.h"
#include "server/Unchanged.h"

#include "server/AddressBookService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <utility>

namespace operatorstub {

namespace {

    // Each operation name is appended to this prefix to form the path it is registered under.
    constexpr const char* kModule = "kvtapp/rest/crmServiceInfo/";
    // More than any estate has; a seed asking for more at one level is cut here.
    constexpr int kMaxSeedCount = 20000;

    // Only the body is set, so status and content type stay at whatever Reply gives by default.
    Reply xmlReply(std::string body)
    {
        Reply reply;
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
        return reply;
    }

    // The one-value answer of the authentication requests: "1" becomes "<string>1</string>" after
    // the declaration.
    Reply textReply(const std::string& text) { return xmlReply("<string>" + SeedXml::escaped(text) + "</string>\n"); }

    using Item = std::vector<std::pair<const char*, std::string>>;

    // Every item is one "houseInfo" element inside "houseInfoBeans", where the app reads them.
    class ItemsReply {
    public:
        // The opening tag is written here and the closing one in finish(), so a step that finds
        // nothing still answers an empty "houseInfoBeans" element.
        ItemsReply() { m_body = "<houseInfoBeans>\n"; }
        void add(const Item& item)
        {
            m_body += "<houseInfo>";
            // Fields keep the order of the Item; names are literals and go in unescaped, while
            // values are escaped.
            for (auto& [name, value] : item) {
                m_body += '<';
                m_body += name;
                m_body += '>';
                m_body += SeedXml::escaped(value);
                m_body += "</";
                m_body += name;
                m_body += '>';
            }
            m_body += "</houseInfo>\n";
        }
        Reply finish() { return xmlReply(m_body + "</houseInfoBeans>\n"); }

    private:
        std::string m_body;
    };

    // A missing parameter reads as the empty string, so every caller treats absent and empty
    // alike.
    std::string param(const RecordedRequest& request, const std::string& key)
    {
        return request.param(key).value_or(std::string());
    }

    // A whole decimal number from min to max, or nothing.
    std::optional<int> number(const std::string& text, int min, int max)
    {
        int value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars takes no leading space or plus sign, and the end check refuses trailing text,
        // so "12a" gives nothing; "0" with min 1 gives nothing as well.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
            return std::nullopt;
        return value;
    }

    // "perSize" caps every list; without a usable one the longest list is sent.
    size_t listLimit(const RecordedRequest& request)
    {
        // "50" caps at 50; "0", "abc" or "9000" (above MaxItems) all fall back to 8000.
        return static_cast<size_t>(number(param(request, "perSize"), 1, HouseRegisterService::MaxItems)
                                       .value_or(HouseRegisterService::MaxItems));
    }

    bool isMobileNumber(const std::string& text)
    {
        // Eleven ASCII digits starting with '1'; "12345" fails on length.
        return text.size() == 11 && text.front() == '1'
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    int seedCount(const nlohmann::json& object, const char* key)
    {
        auto found = object.find(key);
        if (found == object.end() || !found->is_number_integer())
            return 0;
        // A missing or non-integer count is 0, so that level is built empty; a negative count
        // becomes 0, and 30000 becomes 20000.
        return std::clamp(found->get<int>(), 0, kMaxSeedCount);
    }

    std::string seedText(const nlohmann::json& object, const char* key)
    {
        auto found = object.find(key);
        // A non-string value reads as empty, the same as a missing one.
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    }

    // "1202" for room 2 of floor 12, "303" for room 3 of floor 3.
    std::string roomNumber(int floor, int room)
    {
        // Only rooms below 10 are padded: room 10 of floor 3 is "310".
        return std::to_string(floor) + (room < 10 ? "0" : "") + std::to_string(room);
    }

    template<typename T>
    const T* findById(const std::vector<T>& list, const std::string& id)
    {
        // An empty id finds nothing, even where an item's own id is empty.
        if (id.empty())
            return nullptr;
        auto found = std::find_if(list.begin(), list.end(), [&id](const T& each) { return each.id == id; });
        return found == list.end() ? nullptr : &*found;
    }

    // A search field matches a level by its number ("3") or its text ("3栋"); an empty field matches all.
    bool matches(const std::string& wanted, const std::string& number, const std::string& address)
    {
        return wanted.empty() || wanted == number || wanted == address;
    }

}

HouseRegisterService::HouseRegisterService(const std::filesystem::path& dataDir, AddressBookService& addressBook)
    : m_addressBook(addressBook)
{
    // A project with no usable seed entry is simply unknown to every look-up.
    seed(dataDir / "seed" / "house-register.json");
}

void HouseRegisterService::seed(const std::filesystem::path& file)
{
    std::ifstream in(file);
    // A missing or unreadable file leaves the register empty without an error.
    if (!in)
        return;
    // With exceptions off, bad JSON gives a discarded value instead of throwing, which the next
    // check catches.
    auto root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("projects") || !root["projects"].is_array())
        return;
    for (auto& entry : root["projects"]) {
        if (!entry.is_object())
            continue;
        Project project { seedText(entry, "projectId"), seedText(entry, "projectName"), {} };
        // The first entry of a repeated project id wins; later ones are skipped whole.
        if (project.id.empty() || m_projects.count(project.id))
            continue;
        auto buildings = entry.find("buildings");
        if (buildings != entry.end() && buildings->is_array()) {
            for (auto& shape : *buildings) {
                if (!shape.is_object())
                    continue;
                // For project "p1", building "3" gets id "bp1-3". Two buildings with the same
                // number share an id, and findById then always finds the first.
                Building building { "b" + project.id + "-" + seedText(shape, "number"), seedText(shape, "number"), {} };
                if (building.number.empty())
                    continue;
                int units = seedCount(shape, "units");
                int floors = seedCount(shape, "floors");
                int roomsPerFloor = seedCount(shape, "roomsPerFloor");
                // Unit 2 of building 3 gives tail "3-2" and cell id "cp1-3-2"; floor 12 below it
                // is "fp1-3-2-12" and its room 2 is "hp1-3-2-1202".
                for (int u = 1; u <= units; ++u) {
                    auto unitTail = building.number + "-" + std::to_string(u);
                    Cell cell { "c" + project.id + "-" + unitTail, std::to_string(u), {} };
                    for (int f = 1; f <= floors; ++f) {
                        Floor floor { "f" + project.id + "-" + unitTail + "-" + std::to_string(f), std::to_string(f),
                            {} };
                        floor.rooms.reserve(static_cast<size_t>(roomsPerFloor));
                        for (int r = 1; r <= roomsPerFloor; ++r) {
                            auto room = roomNumber(f, r);
                            floor.rooms.push_back({ "h" + project.id + "-" + unitTail + "-" + room, room });
                        }
                        cell.floors.push_back(std::move(floor));
                    }
                    building.cells.push_back(std::move(cell));
                }
                project.buildings.push_back(std::move(building));
            }
        }
        // The id is copied out first because the map would otherwise build its key by moving
        // project.id and then store a Project whose id was already moved away.
        auto id = project.id;
        m_projects.emplace(std::move(id), std::move(project));
    }
}

void HouseRegisterService::install(StandInServer& server)
{
    // Only the authentication changes anything; the register's look-ups are answered beside the changes.
    for (auto* operation : { "getHouserBuildingByParam", "getHouserCellByParam", "getHouserFloorByParam",
             "getHouserRoomByParam", "getHouserInfoByParam", "authOwenerLocation", "uploadAuthLocation" }) {
        std::string name = operation;
        // The name is captured by value so each handler keeps its own operation; capturing this
        // ties the handlers to this object's lifetime.
        auto handler = [this, name](const RecordedRequest& request) { return answer(name, request); };
        if (name == "authOwenerLocation")
            server.handle(kModule + name, handler);
        else
            server.handleReading(kModule + name, handler);
    }
}

// Dispatch by exact name; a name install() never registers gets a plain-text 404.
Reply HouseRegisterService::answer(const std::string& operation, const RecordedRequest& request)
{
    if (operation == "getHouserBuildingByParam")
        return buildings(request);
    if (operation == "getHouserCellByParam")
        return cells(request);
    if (operation == "getHouserFloorByParam")
        return floors(request);
    if (operation == "getHouserRoomByParam")
        return rooms(request);
    if (operation == "getHouserInfoByParam")
        return search(request);
    if (operation == "authOwenerLocation")
        return authOwenerLocation(request);
    if (operation == "uploadAuthLocation")
        return uploadAuthLocation(request);
    Reply missing;
    missing.status = 404;
    missing.contentType = "text/plain;charset=UTF-8";
    missing.body = "no such operation";
    return missing;
}

// Lookups. Each level is found only below the one it belongs to, so an id of another project or
// building finds nothing.

const HouseRegisterService::Project* HouseRegisterService::project(const RecordedRequest& request) const
{
    // Seeding skips empty project ids, so a request without "projectId" never finds a project.
    auto found = m_projects.find(param(request, "projectId"));
    return found == m_projects.end() ? nullptr : &found->second;
}

const HouseRegisterService::Building* HouseRegisterService::building(const RecordedRequest& request) const
{
    auto* owner = project(request);
    // A building id from another project fails here because only the named project's buildings are
    // searched.
    return owner ? findById(owner->buildings, param(request, "buildingId")) : nullptr;
}

const HouseRegisterService::Cell* HouseRegisterService::cell(const RecordedRequest& request) const
{
    auto* owner = building(request);
    return owner ? findById(owner->cells, param(request, "cellId")) : nullptr;
}

const HouseRegisterService::Floor* HouseRegisterService::floor(const RecordedRequest& request) const
{
    auto* owner = cell(request);
    return owner ? findById(owner->floors, param(request, "floorId")) : nullptr;
}

std::optional<HouseRegisterService::RoomPlace> HouseRegisterService::findRoom(
    const std::string& projectId, const std::string& infoId) const
{
    auto found = m_projects.find(projectId);
    // Rooms are searched in seed order and the first with the infoId wins; an empty infoId is
    // refused before the walk.
    if (found == m_projects.end() || infoId.empty())
        return std::nullopt;
    for (auto& building : found->second.buildings) {
        for (auto& cell : building.cells) {
            for (auto& floor : cell.floors) {
                for (auto& room : floor.rooms) {
                    if (room.infoId == infoId)
                        return RoomPlace { &found->second, &building, &cell, &floor, &room };
                }
            }
        }
    }
    return std::nullopt;
}

// The four steps.

Reply HouseRegisterService::buildings(const RecordedRequest& request) const
{
    ItemsReply reply;
    if (auto* owner = project(request)) {
        // Buildings come in seed order, cut to the request's limit; an unknown project gives an
        // empty list.
        auto limit = std::min(listLimit(request), owner->buildings.size());
        for (size_t i = 0; i < limit; ++i) {
            auto& each = owner->buildings[i];
            reply.add({ { "address", buildingAddress(each.number) }, { "convertBuildingId", each.id } });
        }
    }
    return reply.finish();
}

Reply HouseRegisterService::cells(const RecordedRequest& request) const
{
    ItemsReply reply;
    if (auto* owner = building(request)) {
        auto limit = std::min(listLimit(request), owner->cells.size());
        for (size_t i = 0; i < limit; ++i) {
            auto& each = owner->cells[i];
            // Every unit item repeats its building's id next to its own.
            reply.add({ { "address", cellAddress(each.number) }, { "convertBuildingId", owner->id },
                { "convertCellId", each.id } });
        }
    }
    return reply.finish();
}

Reply HouseRegisterService::floors(const RecordedRequest& request) const
{
    ItemsReply reply;
    if (auto* owner = cell(request)) {
        auto limit = std::min(listLimit(request), owner->floors.size());
        for (size_t i = 0; i < limit; ++i) {
            auto& each = owner->floors[i];
            reply.add({ { "address", floorAddress(each.number) }, { "convertCellId", owner->id },
                { "convertFloorId", each.id } });
        }
    }
    return reply.finish();
}

Reply HouseRegisterService::rooms(const RecordedRequest& request) const
{
    ItemsReply reply;
    if (auto* owner = floor(request)) {
        auto limit = std::min(listLimit(request), owner->rooms.size());
        for (size_t i = 0; i < limit; ++i) {
            auto& each = owner->rooms[i];
            // A room's address is its bare number, such as "1202", with no suffix as the other
            // levels have.
            reply.add({ { "address", each.number }, { "convertFloorId", owner->id }, { "infoId", each.infoId } });
        }
    }
    return reply.finish();
}

// One page of the rooms of a project whose building, unit, floor and room match the four fields. Without
// a project, or with a page or size that is not a positive number, nothing is found.
Reply HouseRegisterService::search(const RecordedRequest& request) const
{
    ItemsReply reply;
    auto* owner = project(request);
    // Page numbers run from 1 to 1000000; anything else ends the search empty.
    auto page = number(param(request, "pageNum"), 1, 1000000);
    auto size = number(param(request, "perSize"), 1, MaxItems);
    if (!owner || !page || !size)
        return reply.finish();
    auto wantedBuilding = param(request, "houseBuiding");
    auto wantedCell = param(request, "houseCell");
    auto wantedFloor = param(request, "houseFloor");
    auto wantedRoom = param(request, "houseRoom");
    // Page 3 of size 20 skips the first 40 matching rooms. The largest product, 999999 × 8000,
    // fits in a 64-bit size_t.
    size_t skip = static_cast<size_t>(*page - 1) * static_cast<size_t>(*size);
    size_t taken = 0;
    for (auto& building : owner->buildings) {
        if (!matches(wantedBuilding, building.number, buildingAddress(building.number)))
            continue;
        for (auto& cell : building.cells) {
            if (!matches(wantedCell, cell.number, cellAddress(cell.number)))
                continue;
            for (auto& floor : cell.floors) {
                if (!matches(wantedFloor, floor.number, floorAddress(floor.number)))
                    continue;
                for (auto& room : floor.rooms) {
                    // The room field is compared only with the number, since rooms have no address
                    // text of their own.
                    if (!matches(wantedRoom, room.number, room.number))
                        continue;
                    if (skip > 0) {
                        --skip;
                        continue;
                    }
                    reply.add({ { "infoId", room.infoId },
                        { "address",
                            owner->name + " " + buildingAddress(building.number) + " " + cellAddress(cell.number) + " "
                                + room.number },
                        { "projectId", owner->id }, { "projectName", owner->name },
                        { "convertBuildingId", building.id }, { "convertCellId", cell.id },
                        { "convertFloorId", floor.id } });
                    // The walk stops as soon as the page is full instead of counting the remaining
                    // matches.
                    if (++taken == static_cast<size_t>(*size))
                        return reply.finish();
                }
            }
        }
    }
    return reply.finish();
}

// "1": the room of the project becomes a pending house of the resident; "2": the resident already has
// it, authenticated or pending; "0": refused (no resident, no such room in the project, a role other
// than 1 to 3, no name or no mobile number). The request carries no session, so the resident is the one
// it names.
Reply HouseRegisterService::authOwenerLocation(const RecordedRequest& request)
{
    auto userId = param(request, "owenId");
    auto role = param(request, "propertyId");
    auto name = param(request, "regName");
    auto phone = param(request, "regNumber");
    // The room is looked up before the checks, so an unknown project or room id refuses with "0"
    // like the other bad fields.
    auto place = findRoom(param(request, "projectId"), param(request, "houseInfoId"));
    if (userId.empty() || !place || (role != "1" && role != "2" && role != "3") || name.empty()
        || !isMobileNumber(phone))
        return unchanged(textReply("0"));

    // The lock covers the scan and addHouse together, so two identical requests arriving at once
    // cannot both add the room.
    std::lock_guard lock { m_authMutex };
    for (auto& house : m_addressBook.houses(userId)) {
        // An address-book house names its room by infoId in buildingId; a house in any other
        // authen state does not count, and the room is added again.
        if (house.buildingId == place->room->infoId && (house.authen == "1" || house.authen == "2"))
            return unchanged(textReply("2"));
    }
    AddressEntry house;
    house.projectId = place->project->id;
    house.projectName = place->project->name;
    house.buildingId = place->room->infoId;
    house.address = place->project->name + " " + buildingAddress(place->building->number) + " "
        + cellAddress(place->cell->number) + " " + place->room->number;
    // For project "X", building 3, unit 2 and room 1202, address is "X 3栋 2单元 1202" and location
    // is "3栋2单元1202".
    house.location = buildingAddress(place->building->number) + cellAddress(place->cell->number) + place->room->number;
    house.contactName = std::move(name);
    house.contactTel = std::move(phone);
    m_addressBook.addHouse(userId, std::move(house));
    // The one answer here that follows a change, and so the only one not passed through
    // unchanged().
    return textReply("1");
}

// An owner's request for a record of the address book. The request names no resident, so only the
// record itself and the number can be checked.
Reply HouseRegisterService::uploadAuthLocation(const RecordedRequest& request) const
{
    auto addressId = param(request, "addressId");
    // The record must exist in the address book and the number must be a mobile number; nothing
    // else in the request is checked.
    if (addressId.empty() || !m_addressBook.ownerOf(addressId) || !isMobileNumber(param(request, "regNumber")))
        return textReply("0");
    return textReply("1");
}

}
