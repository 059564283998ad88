#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One delivery method of an order (id, name, price in yuan as text), or, for the orders pages, a courier with
// its waybill number. Order pages make it from one entry of a goods' delivery text split into its fields.
class ExpressTypeModel : public BaseModel {
public:
    // Exactly three fields give id, name and price as they are; any other count leaves every field absent.
    void initWithArray(const std::vector<std::string>& fields);
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& ExpressTypeId() const { return m_expressTypeId; }
    void setExpressTypeId(std::optional<std::string> value) { m_expressTypeId = std::move(value); }
    const std::optional<std::string>& ExpressTypeName() const { return m_expressTypeName; }
    void setExpressTypeName(std::optional<std::string> value) { m_expressTypeName = std::move(value); }
    const std::optional<std::string>& ExpressTypePrice() const { return m_expressTypePrice; }
    void setExpressTypePrice(std::optional<std::string> value) { m_expressTypePrice = std::move(value); }
    const std::optional<std::string>& ExpressTypeNo() const { return m_expressTypeNo; }
    void setExpressTypeNo(std::optional<std::string> value) { m_expressTypeNo = std::move(value); }

private:
    std::optional<std::string> m_expressTypeId;
    std::optional<std::string> m_expressTypeName;
    std::optional<std::string> m_expressTypePrice;
    std::optional<std::string> m_expressTypeNo;
};
