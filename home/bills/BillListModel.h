#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One bill line of a house ("billCateLog" and "bill" elements). Every field keeps its element's text; a
// missing element leaves it absent.
class BillListModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The month and the year of billDate as the timeline shows them: its first two characters, and the
    // five that follow; a shorter text gives what it has.
    std::string billMonth() const;
    std::string billYear() const;
    bool isPaid() const { return billType == "1"; }
    bool isSettled() const { return settlementStatus == "1"; }

    std::optional<std::string> receivableId;
    std::optional<std::string> fiName; // the charge item
    std::optional<std::string> billDate;
    std::optional<std::string> receivable; // the amount
    std::optional<std::string> settlementStatus; // "1" settled
    std::optional<std::string> billType; // "1" paid
};
