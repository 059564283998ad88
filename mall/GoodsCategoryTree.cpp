/*
 * Builds the tree in two passes: every record goes into all, and flag "0" ones into parents. Then
 * each parent's children are collected in order, so children stays index-aligned with parents.
 */
#include "mall/GoodsCategoryTree.h"

GoodsCategoryTree GoodsCategoryTree::fromRecords(const RecordList& records)
{
    GoodsCategoryTree tree;
    for (auto& record : records) {
        GoodsCategoryModel category;
        category.initWithDictionary(record);
        if (category.categoryFlag == "0")
            tree.parents.push_back(category);
        tree.all.push_back(std::move(category));
    }
    for (auto& parent : tree.parents) {
        std::vector<GoodsCategoryModel> children;
        for (auto& each : tree.all) {
            // A parent without an id gets no children, so two absent ids never pair up.
            if (parent.categoryId && each.parentId == parent.categoryId)
                children.push_back(each);
        }
        tree.children.push_back(std::move(children));
    }
    return tree;
}
