#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <vector>

// A nearby business ("crmManageSeller" elements of the seller operations). The home page, the mall and the
// neighbourhood pages all read it, so it lives with the foundation's records. Every field keeps its element's
// text unchanged; a missing element leaves it absent.
class SurroundBusinessModel : public BaseModel {
public:
    SurroundBusinessModel() = default;
    explicit SurroundBusinessModel(const Record& item) { SurroundBusinessModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // The score as a number within 0 to 5; a text that is no number counts as 0.
    double scoreValue() const;
    // The first picture path, when there is a non-empty one.
    std::optional<std::string> firstPicture() const;
    // The tags of label; an empty or missing label gives one empty tag.
    std::vector<std::string> tags() const;
    // "tel://" and the phone, only when the phone holds digits and nothing but dialable characters
    // (digits, "+", "-", "*", "#", "(", ")" and spaces), so no other address can be opened through it.
    std::optional<std::string> telURL() const;

    std::optional<std::string> address;
    // Sent as "sellerId".
    std::optional<std::string> businessId;
    std::optional<std::string> businessName;
    // Picture paths on the file server joined by ","; the first is the cover.
    std::optional<std::string> businessPicUrl;
    std::optional<std::string> phone;
    std::optional<std::string> longitude;
    std::optional<std::string> latitude;
    // Computed by the server and shown as sent.
    std::optional<std::string> distance;
    // From "description": the path of the business's own page under the web-app base.
    std::optional<std::string> descp;
    std::optional<std::string> perConsumption;
    // 0 to 5 as text.
    std::optional<std::string> score;
    // Tags joined by "|".
    std::optional<std::string> label;
    std::optional<std::string> reviewNumber;
    // "1" for a verified business.
    std::optional<std::string> isVerified;
};
