#include "checkout/order/ExpressTypeModel.h"

#include "mall/GoodsPacking.h"

#include <algorithm>

void ExpressTypeModel::initWithArray(const std::vector<std::string>& fields)
{
    if (fields.size() != 3)
        return;
    m_expressTypeId = fields[0];
    m_expressTypeName = fields[1];
    m_expressTypePrice = fields[2];
}

void ExpressTypeModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_expressTypeId = valueFor(record, "ExpressTypeId");
    m_expressTypeName = valueFor(record, "ExpressTypeName");
    m_expressTypePrice = valueFor(record, "ExpressTypePrice");
}

void ExpressTypeModel::addDeliveryMethods(
    std::vector<std::shared_ptr<ExpressTypeModel>>& methods, const std::string& text)
{
    for (auto& entry : GoodsPacking::split(text, ",")) {
        if (entry.empty())
            continue;
        auto method = std::make_shared<ExpressTypeModel>();
        method->initWithArray(GoodsPacking::split(entry, GoodsPacking::kDeliverySeparator));
        bool known = std::any_of(methods.begin(), methods.end(),
            [&](auto& each) { return each->ExpressTypeName() == method->ExpressTypeName(); });
        if (!known)
            methods.push_back(method);
    }
}
