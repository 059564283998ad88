#pragma once

#include "app/BaseViewController.h"

#include <string>

// The goods detail page. It keeps the id of the goods to show; loading and showing it comes later.
class WaresDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "WaresDetailViewController"; }

    const std::string& waresId() const { return m_waresId; }
    void setWaresId(const std::string& waresId) { m_waresId = waresId; }

private:
    std::string m_waresId;
};
