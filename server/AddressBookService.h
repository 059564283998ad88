#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// One house or contact address of a resident, with the fields of a "buildingLocation" reply item.
// A contact address has an empty buildingId and authen.
struct AddressEntry {
    std::string relateId, address, isDefault, projectId, projectName, buildingId, location, authen, contactTel,
        contactName;
};

// The residents' address books of "rest/crmServiceInfo": houses and contact addresses per user, seeded
// for the demo user from the demo data. The list replies name each record's owner only by the request's
// userId, so the module checks ownership itself wherever a request names its user, and refuses what the
// app must not be able to do (deleting an authenticated house, editing a house as a contact address).
class AddressBookService : public ServiceModule {
public:
    explicit AddressBookService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Adds a house awaiting authentication (authen "2") to a user's houses; returns its relateId.
    std::string addHouse(const std::string& userId, AddressEntry house);
    std::vector<AddressEntry> houses(const std::string& userId) const;
    std::vector<AddressEntry> contacts(const std::string& userId) const;
    // The user who owns a record, if any (for modules that must check ownership).
    std::optional<std::string> ownerOf(const std::string& relateId) const;

    // Adds a contact address as uploadCrmBuildLocation does (isDefault "2"); returns its relateId.
    std::string addContact(const std::string& userId, AddressEntry contact);

private:
    struct Owned {
        std::string userId;
        AddressEntry entry;
    };

    Reply crmBuildLocation(const RecordedRequest& request) const;
    Reply getBuildLocation(const RecordedRequest& request) const;
    Reply deleteCrmLocation(const RecordedRequest& request);
    Reply setDefaultLocation(const RecordedRequest& request);
    Reply uploadCrmBuildLocation(const RecordedRequest& request);
    Reply updateCrmLocation(const RecordedRequest& request);

    void seed(const std::filesystem::path& dataDir);
    std::string add(const std::string& userId, AddressEntry entry);
    std::string projectName(const std::string& projectId) const;
    Owned* find(const std::string& relateId);
    const Owned* find(const std::string& relateId) const;
    std::vector<AddressEntry> entries(const std::string& userId, bool wantHouses, bool wantContacts) const;

    mutable std::mutex m_mutex;
    // Every record of every user, in the order they were added.
    std::vector<Owned> m_records;
    // Project names by id, from the demo project list, to name the project a contact address was given.
    std::map<std::string, std::string> m_projectNames;
};

}
