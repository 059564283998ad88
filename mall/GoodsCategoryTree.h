#pragma once

#include "app/Record.h"
#include "mall/GoodsCategoryModel.h"

#include <vector>

// The goods categories of a "goodsCategory" reply in two columns: the top-level ones, and for each of them
// the categories whose parent it is.
struct GoodsCategoryTree {
    // Every category, in reply order.
    std::vector<GoodsCategoryModel> all;
    // Those whose flag is "0", in reply order.
    std::vector<GoodsCategoryModel> parents;
    // Entry i holds the children of top-level category i, in reply order; empty when it has none.
    std::vector<std::vector<GoodsCategoryModel>> children;

    static GoodsCategoryTree fromRecords(const RecordList& records);
};
