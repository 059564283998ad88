#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One handling step of an after-sale application: who did what and when, its text and its pictures.
class AfterSaleDealRecordDetail : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    bool hasAttachment() const { return attachment && !attachment->empty(); }

    std::optional<std::string> afterSalesId;
    std::optional<std::string> operationId;
    std::optional<std::string> operationName;
    std::optional<std::string> operationTime;
    std::optional<std::string> attachment;
    std::optional<std::string> content;
};
