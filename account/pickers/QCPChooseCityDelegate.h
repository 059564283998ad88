#pragma once

#include "account/pickers/QCPCity.h"

#include <memory>
#include <optional>
#include <string>

class QCPChooseCityController;

// Hears the project chosen in the project picker by city. Every call is optional. The picker sends only
// setSelectedNeighborhoodId; the cancel and city calls are part of the protocol but never sent.
class QCPChooseCityDelegate {
public:
    virtual ~QCPChooseCityDelegate() = default;
    virtual void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode)
    {
    }
    virtual void cityPickerControllerDidCancel(QCPChooseCityController&) { }
    virtual void didSelectCity(QCPChooseCityController&, const std::shared_ptr<QCPCity>&) { }
};
