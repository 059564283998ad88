#pragma once

#include "app/BaseViewController.h"

#include <string>

// The group-buy detail page. It keeps the id of the group-buy to show; loading and showing it comes later.
class GrouponDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "GrouponDetailViewController"; }

    const std::string& grouponId() const { return m_grouponId; }
    void setGrouponId(const std::string& grouponId) { m_grouponId = grouponId; }

private:
    std::string m_grouponId;
};
