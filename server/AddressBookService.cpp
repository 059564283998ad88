#include "server/AddressBookService.h"
#include "server/RequestContext.h"
#include "server/Unchanged.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace operatorstub {

namespace {

    // Each route's path is this prefix followed by the operation name, e.g.
    // "kvtapp/rest/crmServiceInfo/getBuildLocation".
    constexpr const char* kModule = "kvtapp/rest/crmServiceInfo/";

    // Pairs an element name with the AddressEntry member it holds, so that seeding reads and list
    // replies write the same names through the same table.
    struct Field {
        const char* name;
        std::string AddressEntry::*member;
    };

    // The reply's child elements, in the order the demo data writes them.
    constexpr std::array<Field, 10> kFields { {
        { "relateId", &AddressEntry::relateId },
        { "projectId", &AddressEntry::projectId },
        { "projectName", &AddressEntry::projectName },
        { "buildingId", &AddressEntry::buildingId },
        { "address", &AddressEntry::address },
        { "location", &AddressEntry::location },
        { "authen", &AddressEntry::authen },
        { "isDefault", &AddressEntry::isDefault },
        { "contactName", &AddressEntry::contactName },
        { "contactTel", &AddressEntry::contactTel },
    } };

    // The body is wrapped by SeedXml::document; every reply of this service is built here.
    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    // The text is escaped before it is wrapped, so "1" becomes a document holding
    // "<string>1</string>".
    Reply textReply(const std::string& text) { return xmlReply("<string>" + SeedXml::escaped(text) + "</string>\n"); }

    // Each entry becomes one buildingLocation element with all ten kFields children in table
    // order; an empty vector still yields an empty "<list>" element.
    Reply listReply(const std::vector<AddressEntry>& entries)
    {
        std::string body = "<list>\n";
        for (auto& entry : entries) {
            body += "  <buildingLocation>\n";
            for (auto& field : kFields)
                body += std::string("    <") + field.name + ">" + SeedXml::escaped(entry.*field.member) + "</"
                    + field.name + ">\n";
            body += "  </buildingLocation>\n";
        }
        body += "</list>\n";
        return xmlReply(body);
    }

    // An absent parameter reads as the empty string, so each emptiness check below covers both
    // missing and blank values.
    std::string param(const RecordedRequest& request, const std::string& key)
    {
        return request.param(key).value_or(std::string());
    }

    // Formats 128 random bits in the 8-4-4-4-12 hex layout of a version 4 UUID: the third group
    // starts with a fixed "4", and 0x8000 with 14 random bits sets the fourth group's top bits to
    // 10; the 36 characters plus terminator fit in 40.
    std::string newRelateId()
    {
        uint64_t high = RequestContext::randomBits();
        uint64_t low = RequestContext::randomBits();
        char text[40];
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(high >> 32),
            static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0x0FFF),
            static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3FFF)),
            static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
        return text;
    }

    // Every element of the tree, depth first.
    void forEachElement(const SeedXml::Element& element, const std::function<void(const SeedXml::Element&)>& visit)
    {
        // The parent is visited before its children, so the first match found in document order is
        // met first.
        visit(element);
        for (auto& child : element.children)
            forEachElement(child, visit);
    }

}

// The service is ready to answer as soon as it is built; an unreadable data folder leaves it
// empty.
AddressBookService::AddressBookService(const std::filesystem::path& dataDir) { seed(dataDir); }

void AddressBookService::seed(const std::filesystem::path& dataDir)
{
    // Any element at any depth that has both fields and a non-empty id adds a name; emplace keeps
    // the first name seen for a repeated id.
    if (auto projects = SeedXml::read(dataDir / "kvtapp" / "rest" / "projectInfo" / "sortProjectList.xml")) {
        forEachElement(*projects, [this](const SeedXml::Element& element) {
            auto id = element.fields.find("projectId");
            auto name = element.fields.find("projectName");
            if (id != element.fields.end() && name != element.fields.end() && !id->second.empty())
                m_projectNames.emplace(id->second, name->second);
        });
    }

    // The demo user is the one the demo sign-in reply signs in; the demo address lists are theirs.
    auto folder = dataDir / "kvtapp" / "rest" / "crmServiceInfo";
    std::string demoUser;
    // The first userId in depth-first order is taken as the demo user.
    if (auto signIn = SeedXml::read(folder / "registerOwnerByOpenid.xml")) {
        forEachElement(*signIn, [&demoUser](const SeedXml::Element& element) {
            if (demoUser.empty() && element.fields.contains("userId"))
                demoUser = element.field("userId");
        });
    }
    // With no demo user, no entries are seeded, though the project names read above stay.
    if (demoUser.empty())
        return;
    // Both lists are read in this order; an entry with no relateId, or whose relateId an earlier
    // entry already has, is skipped.
    for (auto* name : { "getBuildLocation.xml", "crmBuildLocation.xml" }) {
        auto list = SeedXml::read(folder / name);
        if (!list)
            continue;
        for (auto* item : SeedXml::all(*list, "buildingLocation")) {
            AddressEntry entry;
            for (auto& field : kFields)
                entry.*field.member = item->field(field.name);
            if (entry.relateId.empty() || find(entry.relateId))
                continue;
            m_records.push_back({ demoUser, std::move(entry) });
        }
    }
}

void AddressBookService::install(StandInServer& server)
{
    // The handlers capture this, so the service must outlive every call the server makes to these
    // routes.
    auto route = [&server, this](const char* operation, Reply (AddressBookService::*handler)(const RecordedRequest&)) {
        server.handle(std::string(kModule) + operation,
            [this, handler](const RecordedRequest& request) { return (this->*handler)(request); });
    };
    // The lists only read, and are answered beside the changes.
    auto routeConst
        = [&server, this](const char* operation, Reply (AddressBookService::*handler)(const RecordedRequest&) const) {
              server.handleReading(std::string(kModule) + operation,
                  [this, handler](const RecordedRequest& request) { return (this->*handler)(request); });
          };
    routeConst("crmBuildLocation", &AddressBookService::crmBuildLocation);
    routeConst("getBuildLocation", &AddressBookService::getBuildLocation);
    route("deleteCrmLocation", &AddressBookService::deleteCrmLocation);
    route("setDefaultLocation", &AddressBookService::setDefaultLocation);
    route("uploadCrmBuildLocation", &AddressBookService::uploadCrmBuildLocation);
    route("updateCrmLocation", &AddressBookService::updateCrmLocation);
}

// Store.

std::string AddressBookService::add(const std::string& userId, AddressEntry entry)
{
    // add takes m_mutex itself, so it is called without the lock held; the relateId from the
    // caller is always replaced by a fresh one.
    std::lock_guard lock { m_mutex };
    entry.relateId = newRelateId();
    // A missing project name is looked up from the seeded names; an unknown id leaves it empty.
    if (entry.projectName.empty() && !entry.projectId.empty())
        entry.projectName = projectName(entry.projectId);
    auto relateId = entry.relateId;
    m_records.push_back({ userId, std::move(entry) });
    return relateId;
}

std::string AddressBookService::addHouse(const std::string& userId, AddressEntry house)
{
    // Houses are added as not authenticated, and are not default unless the caller says otherwise.
    house.authen = "2";
    if (house.isDefault.empty())
        house.isDefault = "2";
    return add(userId, std::move(house));
}

std::string AddressBookService::addContact(const std::string& userId, AddressEntry contact)
{
    // Clearing buildingId is what makes entries() list the record as a contact; contacts are never
    // default.
    contact.buildingId.clear();
    contact.authen.clear();
    contact.isDefault = "2";
    return add(userId, std::move(contact));
}

std::vector<AddressEntry> AddressBookService::houses(const std::string& userId) const
{
    return entries(userId, true, false);
}

std::vector<AddressEntry> AddressBookService::contacts(const std::string& userId) const
{
    return entries(userId, false, true);
}

std::vector<AddressEntry> AddressBookService::entries(
    const std::string& userId, bool wantHouses, bool wantContacts) const
{
    // Copies are returned, so callers keep them after the lock is released.
    std::lock_guard lock { m_mutex };
    std::vector<AddressEntry> result;
    for (auto& record : m_records) {
        if (record.userId != userId)
            continue;
        bool house = !record.entry.buildingId.empty();
        if ((house && wantHouses) || (!house && wantContacts))
            result.push_back(record.entry);
    }
    return result;
}

std::optional<std::string> AddressBookService::ownerOf(const std::string& relateId) const
{
    std::lock_guard lock { m_mutex };
    if (auto* record = find(relateId))
        return record->userId;
    return std::nullopt;
}

// Takes no lock; the callers here that may run beside other requests hold m_mutex while they call
// it.
AddressBookService::Owned* AddressBookService::find(const std::string& relateId)
{
    auto found = std::find_if(m_records.begin(), m_records.end(),
        [&relateId](const Owned& record) { return record.entry.relateId == relateId; });
    return found == m_records.end() ? nullptr : &*found;
}

const AddressBookService::Owned* AddressBookService::find(const std::string& relateId) const
{
    // The const overload reuses the non-const search; nothing is written through it.
    return const_cast<AddressBookService*>(this)->find(relateId);
}

std::string AddressBookService::projectName(const std::string& projectId) const
{
    auto found = m_projectNames.find(projectId);
    return found == m_projectNames.end() ? std::string() : found->second;
}

// Handlers.

// Every record of the user: the houses and the contact addresses.
Reply AddressBookService::crmBuildLocation(const RecordedRequest& request) const
{
    return listReply(entries(param(request, "userId"), true, true));
}

// The default house comes last: the order pages take the last house of this list as the delivery contact.
Reply AddressBookService::getBuildLocation(const RecordedRequest& request) const
{
    auto houses = entries(param(request, "userId"), true, false);
    // Non-default houses move to the front in their order: houses A("2"), B("1"), C("2") come out
    // as A, C, B.
    std::stable_partition(
        houses.begin(), houses.end(), [](const AddressEntry& house) { return house.isDefault != "1"; });
    return listReply(houses);
}

// The request names no user, so it cannot be checked against one; an authenticated house stays.
Reply AddressBookService::deleteCrmLocation(const RecordedRequest& request)
{
    // Replies "0" for an empty id, an unknown id or an authenticated house ("1"); otherwise the
    // record is erased and "1" is sent.
    std::lock_guard lock { m_mutex };
    auto relateId = param(request, "relateId");
    auto found = std::find_if(m_records.begin(), m_records.end(),
        [&relateId](const Owned& record) { return record.entry.relateId == relateId; });
    if (relateId.empty() || found == m_records.end() || found->entry.authen == "1")
        return unchanged(textReply("0"));
    m_records.erase(found);
    return textReply("1");
}

// One default per user: the chosen record becomes "1", every other record of the user "2".
Reply AddressBookService::setDefaultLocation(const RecordedRequest& request)
{
    std::lock_guard lock { m_mutex };
    auto userId = param(request, "userId");
    // The record must exist and belong to the named user, so one user cannot set another's
    // default.
    auto* chosen = find(param(request, "relateId"));
    if (userId.empty() || !chosen || chosen->userId != userId)
        return unchanged(textReply("0"));
    for (auto& record : m_records) {
        if (record.userId == userId)
            record.entry.isDefault = &record == chosen ? "1" : "2";
    }
    return textReply("1");
}

Reply AddressBookService::uploadCrmBuildLocation(const RecordedRequest& request)
{
    auto userId = param(request, "userId");
    AddressEntry contact;
    contact.address = param(request, "address");
    contact.contactTel = param(request, "contactTel");
    contact.contactName = param(request, "contactName");
    contact.projectId = param(request, "projectId");
    // All four named values are required; projectId is optional and its name is resolved in add.
    if (userId.empty() || contact.address.empty() || contact.contactTel.empty() || contact.contactName.empty())
        return unchanged(textReply("0"));
    addContact(userId, std::move(contact));
    return textReply("1");
}

// The request names no user either; a house is never edited as a contact address.
Reply AddressBookService::updateCrmLocation(const RecordedRequest& request)
{
    std::lock_guard lock { m_mutex };
    auto* record = find(param(request, "relateId"));
    auto address = param(request, "address");
    auto contactName = param(request, "contactName");
    auto contactTel = param(request, "contactTel");
    // Only contact addresses are edited, and all three texts must be sent non-empty.
    if (!record || !record->entry.buildingId.empty() || address.empty() || contactName.empty() || contactTel.empty())
        return unchanged(textReply("0"));
    record->entry.address = std::move(address);
    record->entry.contactName = std::move(contactName);
    record->entry.contactTel = std::move(contactTel);
    // Project fields change only when projectId is sent; its name is looked up again, and an
    // unknown id leaves the name empty.
    if (auto projectId = request.param("projectId")) {
        record->entry.projectId = *projectId;
        record->entry.projectName = projectName(*projectId);
    }
    return textReply("1");
}

}
