#pragma once

#include "app/Record.h"
#include "home/repairs/PostItRepairCategoryModel.h"

#include <cstdint>
#include <memory>
#include <vector>

// The service types of one reply, sorted the way the category picker shows them: the top-level types in
// reply order, and beside each the sub-types that name it as parent, in reply order. A type whose parent is
// not a top-level type of the reply, or that has no "parentId" at all, stands in neither list.
struct RepairCategories {
    using Category = std::shared_ptr<PostItRepairCategoryModel>;

    static RepairCategories fromRecords(const RecordList& records);

    // The sub-types of the top-level type at that row; none for a row that does not exist.
    const std::vector<Category>& childrenOf(int64_t parentRow) const;

    std::vector<Category> categoryData;
    std::vector<Category> parentCategory;
    // Parallel to parentCategory.
    std::vector<std::vector<Category>> childCategory;
};
