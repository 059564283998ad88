#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// A project as the neighbourhood search lists it; also holds a choice made in the project picker by city.
class NeighBorHoodModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& projectId() const { return m_projectId; }
    void setProjectId(std::optional<std::string> value) { m_projectId = std::move(value); }
    const std::optional<std::string>& projectName() const { return m_projectName; }
    void setProjectName(std::optional<std::string> value) { m_projectName = std::move(value); }
    const std::optional<std::string>& qrCode() const { return m_qrCode; }
    void setQrCode(std::optional<std::string> value) { m_qrCode = std::move(value); }

private:
    std::optional<std::string> m_projectId;
    std::optional<std::string> m_projectName;
    std::optional<std::string> m_qrCode;
};
