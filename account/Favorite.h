#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// One of the resident's favourites: goods, limit-buy goods or a group-buy, as the favourites list shows it.
class Favorite : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The id of the goods or of the group-buy.
    const std::optional<std::string>& goodsId() const { return m_goodsId; }
    void setGoodsId(std::optional<std::string> value) { m_goodsId = std::move(value); }
    const std::optional<std::string>& goodsName() const { return m_goodsName; }
    void setGoodsName(std::optional<std::string> value) { m_goodsName = std::move(value); }
    const std::optional<std::string>& picUrl() const { return m_picUrl; }
    void setPicUrl(std::optional<std::string> value) { m_picUrl = std::move(value); }
    const std::optional<std::string>& salePrice() const { return m_salePrice; }
    void setSalePrice(std::optional<std::string> value) { m_salePrice = std::move(value); }

private:
    std::optional<std::string> m_goodsId;
    std::optional<std::string> m_goodsName;
    std::optional<std::string> m_picUrl;
    std::optional<std::string> m_salePrice;
};
