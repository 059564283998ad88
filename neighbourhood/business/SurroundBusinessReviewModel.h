#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One user evaluation of a nearby business ("crmReview" elements of "getSellerReviews"). Every field keeps
// its element's text; a missing element leaves it absent.
class SurroundBusinessReviewModel : public BaseModel {
public:
    SurroundBusinessReviewModel() = default;
    explicit SurroundBusinessReviewModel(const Record& item) { SurroundBusinessReviewModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // The reviewer's name as the list shows it: the first character and one "*" for each further one,
    // counted in whole characters; "****" for a missing or empty name.
    static std::string maskedName(const std::optional<std::string>& name);
    // The score within 0 to 5; a text that is no number counts as 0.
    double scoreValue() const;

    std::optional<std::string> reviewId;
    std::optional<std::string> submitName;
    std::optional<std::string> submitUserId;
    std::optional<std::string> submitDate;
    std::optional<std::string> score;
    std::optional<std::string> perConsumption;
    std::optional<std::string> desc;
    std::optional<std::string> submitUserAccount;
    // A complete address of the reviewer's picture.
    std::optional<std::string> filePath;
};
