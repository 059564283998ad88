#pragma once

#include "app/BaseModel.h"

#include <string>
#include <utility>

// A resident's house or contact address, as the address lists of the app server give it. A house has a
// building id and an authentication state; a plain contact address has neither. Fields the reply lacks
// read as empty text.
class RoadData : public BaseModel {
public:
    RoadData() = default;
    // One "buildingLocation" item of a reply.
    explicit RoadData(const Record& item) { RoadData::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    const std::string& address() const { return m_address; }
    void setAddress(std::string value) { m_address = std::move(value); }
    // "1" for the default address, "2" for any other.
    const std::string& isDefault() const { return m_isDefault; }
    void setIsDefault(std::string value) { m_isDefault = std::move(value); }
    const std::string& projectId() const { return m_projectId; }
    void setProjectId(std::string value) { m_projectId = std::move(value); }
    const std::string& projectName() const { return m_projectName; }
    void setProjectName(std::string value) { m_projectName = std::move(value); }
    // The record's own id on the server.
    const std::string& relateId() const { return m_relateId; }
    void setRelateId(std::string value) { m_relateId = std::move(value); }
    // The house id; empty for a contact address.
    const std::string& buildingId() const { return m_buildingId; }
    void setBuildingId(std::string value) { m_buildingId = std::move(value); }
    const std::string& location() const { return m_location; }
    void setLocation(std::string value) { m_location = std::move(value); }
    // "1" authenticated, "2" pending, "3" rejected, "4" cancelled; empty for a contact address.
    const std::string& authen() const { return m_authen; }
    void setAuthen(std::string value) { m_authen = std::move(value); }
    const std::string& contactTel() const { return m_contactTel; }
    void setContactTel(std::string value) { m_contactTel = std::move(value); }
    const std::string& contactName() const { return m_contactName; }
    void setContactName(std::string value) { m_contactName = std::move(value); }

    bool isHouse() const { return !m_buildingId.empty(); }

private:
    std::string m_address;
    std::string m_isDefault;
    std::string m_projectId;
    std::string m_projectName;
    std::string m_relateId;
    std::string m_buildingId;
    std::string m_location;
    std::string m_authen;
    std::string m_contactTel;
    std::string m_contactName;
};
