/*
 * Sorts one reply's service-type records for the category picker: fromRecords parses each record,
 * marks those with an empty parent as top-level, then gathers each top-level type's sub-types row
 * by row, and childrenOf reads those rows.
 */
#include "home/repairs/RepairCategories.h"

RepairCategories RepairCategories::fromRecords(const RecordList& records)
{
    RepairCategories categories;
    for (auto& record : records) {
        auto category = BaseModel::fromDictionary<PostItRepairCategoryModel>(record);
        categories.categoryData.push_back(category);
        // An empty parentId marks a top-level type; a missing one does not. The parent entry is
        // parsed anew, as an object apart from its categoryData entry.
        if (category->parentId && category->parentId->empty())
            categories.parentCategory.push_back(BaseModel::fromDictionary<PostItRepairCategoryModel>(record));
    }
    for (auto& parent : categories.parentCategory) {
        std::vector<Category> children;
        for (auto& each : categories.categoryData) {
            // A top-level type is nobody's child, even beside a parent whose id is empty.
            if (each->parentId && !each->parentId->empty() && each->parentId == parent->serviceId)
                children.push_back(each);
        }
        categories.childCategory.push_back(std::move(children));
    }
    return categories;
}

const std::vector<RepairCategories::Category>& RepairCategories::childrenOf(int64_t parentRow) const
{
    static const std::vector<Category> none;
    // A negative or past-the-end row gets a static empty list that lives as long as the program.
    if (parentRow < 0 || static_cast<uint64_t>(parentRow) >= childCategory.size())
        return none;
    return childCategory[static_cast<size_t>(parentRow)];
}
