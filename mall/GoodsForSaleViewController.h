#pragma once

#include "app/BaseViewController.h"

#include <string>

// The goods list of one store. It keeps the store it was opened for; its list comes later.
class GoodsForSaleViewController : public BaseViewController {
public:
    std::string className() const override { return "GoodsForSaleViewController"; }

    void viewDidLoad() override;

    const std::string& sellerName() const { return m_sellerName; }
    void setSellerName(const std::string& name) { m_sellerName = name; }
    const std::string& sellerId() const { return m_sellerId; }
    void setSellerId(const std::string& id) { m_sellerId = id; }
    const std::string& moduleType() const { return m_moduleType; }
    void setModuleType(const std::string& type) { m_moduleType = type; }

private:
    std::string m_sellerName;
    std::string m_sellerId;
    std::string m_moduleType;
};
