#pragma once

#include <string>

// Told of the category name chosen on the filter page.
class FilterViewDelegate {
public:
    virtual ~FilterViewDelegate() = default;
    virtual void setFileterData(const std::string& filter) = 0;
};
