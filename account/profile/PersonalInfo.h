/*
 * Holds the owner record the profile editor fetches. Each field is an optional string read from
 * the key of the same name. The editor reads only priviceId and cityId from it to show the region;
 * the name, sex, phone and customPropert fields are kept but not displayed there. The setters
 * replace a field's value and do not reach the server.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// The owner record of the profile editor, as the owner query answers it.
class PersonalInfo : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& ownerName() const { return m_ownerName; }
    void setOwnerName(std::optional<std::string> value) { m_ownerName = std::move(value); }
    // "0" male, any other value female.
    const std::optional<std::string>& sex() const { return m_sex; }
    void setSex(std::optional<std::string> value) { m_sex = std::move(value); }
    const std::optional<std::string>& ownerPhone() const { return m_ownerPhone; }
    void setOwnerPhone(std::optional<std::string> value) { m_ownerPhone = std::move(value); }
    const std::optional<std::string>& customPropert() const { return m_customPropert; }
    void setCustomPropert(std::optional<std::string> value) { m_customPropert = std::move(value); }
    // The province id, under the key spelling priviceId. The editor shows it as the first part of
    // the region text.
    const std::optional<std::string>& priviceId() const { return m_priviceId; }
    void setPriviceId(std::optional<std::string> value) { m_priviceId = std::move(value); }
    const std::optional<std::string>& cityId() const { return m_cityId; }
    void setCityId(std::optional<std::string> value) { m_cityId = std::move(value); }

private:
    std::optional<std::string> m_ownerName;
    std::optional<std::string> m_sex;
    std::optional<std::string> m_ownerPhone;
    std::optional<std::string> m_customPropert;
    std::optional<std::string> m_priviceId;
    std::optional<std::string> m_cityId;
};
