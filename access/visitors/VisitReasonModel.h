#pragma once

#include "app/BaseModel.h"

#include <string>

// One reason of visit that the app server offers for a visitor pass.
class VisitReasonModel : public BaseModel {
public:
    void initWithDictionary(const Record& item) override;

    std::string reasonId;
    std::string reasonName;
};
