#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <vector>

// One option of the house selector ("roomType", "orientation", "houseType", "property" and "propertyInhande"
// elements of "houseSelector", each with "detailId" and "detailName").
class HouseSelectorModel : public BaseModel {
public:
    HouseSelectorModel() = default;
    explicit HouseSelectorModel(const Record& item) { HouseSelectorModel::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // Every element of the group, in document order; none for an empty or unreadable text.
    static std::vector<HouseSelectorModel> group(const std::optional<std::string>& replyText, const std::string& element);

    // The groups of a "houseSelector" reply named by elements, in that order; nothing when the reply is no XML
    // document or holds none of them, for such a reply says nothing of the options.
    using Groups = std::vector<std::vector<HouseSelectorModel>>;
    static std::optional<Groups> readGroups(const std::string& replyText, const std::vector<std::string>& elements);

    // Sent back to the server, for example as "roomTypeId".
    std::optional<std::string> detailId;
    std::optional<std::string> detailName;
};
