#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class AddressBookService;
struct RecordedRequest;
struct Reply;

// The house register of "rest/crmServiceInfo": each project's buildings, units, floors and rooms, which
// the app walks step by step to name a house, a paged search over the same rooms, and the two owner
// authentication requests. A room that is asked to be authenticated becomes a pending house of the
// requesting resident in the address book.
//
// The register is read once from seed/house-register.json below the demo data (a project with an empty
// list of buildings has an empty register) and never changes afterwards, so the handlers read it without
// a lock; only the check-then-add of an authentication request is serialised.
class HouseRegisterService : public ServiceModule {
public:
    // Longest list one step answers with.
    static constexpr int MaxItems = 8000;

    struct Room {
        std::string infoId, number;
    };
    struct Floor {
        std::string id, number;
        std::vector<Room> rooms;
    };
    struct Cell {
        std::string id, number;
        std::vector<Floor> floors;
    };
    struct Building {
        std::string id, number;
        std::vector<Cell> cells;
    };
    struct Project {
        std::string id, name;
        std::vector<Building> buildings;
    };

    HouseRegisterService(const std::filesystem::path& dataDir, AddressBookService& addressBook);

    void install(StandInServer& server) override;

    // The reply of one operation of this module, as the server would send it.
    Reply answer(const std::string& operation, const RecordedRequest& request);

    const std::map<std::string, Project>& projects() const { return m_projects; }

    // The texts the register gives each level.
    static std::string buildingAddress(const std::string& number) { return number + "栋"; }
    static std::string cellAddress(const std::string& number) { return number + "单元"; }
    static std::string floorAddress(const std::string& number) { return number + "层"; }

private:
    struct RoomPlace {
        const Project* project { nullptr };
        const Building* building { nullptr };
        const Cell* cell { nullptr };
        const Floor* floor { nullptr };
        const Room* room { nullptr };
    };

    Reply buildings(const RecordedRequest& request) const;
    Reply cells(const RecordedRequest& request) const;
    Reply floors(const RecordedRequest& request) const;
    Reply rooms(const RecordedRequest& request) const;
    Reply search(const RecordedRequest& request) const;
    Reply authOwenerLocation(const RecordedRequest& request);
    Reply uploadAuthLocation(const RecordedRequest& request) const;

    void seed(const std::filesystem::path& file);
    const Project* project(const RecordedRequest& request) const;
    const Building* building(const RecordedRequest& request) const;
    const Cell* cell(const RecordedRequest& request) const;
    const Floor* floor(const RecordedRequest& request) const;
    std::optional<RoomPlace> findRoom(const std::string& projectId, const std::string& infoId) const;

    AddressBookService& m_addressBook;
    std::map<std::string, Project> m_projects;
    std::mutex m_authMutex;
};

}
