#pragma once

#include "account/pickers/QCPCity.h"

#include <memory>
#include <string>
#include <vector>

// The projects of one city, one section of the project picker.
struct QCPCityGroup {
    std::string cityName;
    // The group's index letter.
    std::string firstName;
    std::vector<std::shared_ptr<QCPCity>> arrayCitys;
};
