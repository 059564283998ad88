/*
 * Tests the goods category picker against a stub server that replies with scripted XML category
 * lists. The fixture places a plain root screen, then pushes a picker set to module 0 (mall) or 1
 * (flea market). It taps rows in the left (parent) and right (child) tables and calls settle after
 * each tap. The tests check what each column lists, which request each module sends, and what a
 * child tap does: it opens a goods list above the picker in mall mode, or hands the pick to a
 * block and closes in flea mode.
 */
#include "mall/ChildCatagoryTableViewCell.h"
#include "mall/GoodsCatagoryViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/ParentCatagoryTableViewCell.h"
#include "server/SeedXml.h"
#include "tests/mall/MallPageFixture.h"

namespace {

using namespace malltest;

constexpr const char* kMallCategories = "kvtapp/rest/goodsModuleInfo/getGoodsCategoryArrayList";
constexpr const char* kFleaCategories = "kvtapp/rest/secondhandTradingInfo/getCategoryArrayList";

// Each field fills one element of a goodsCategory record, in the same order; an empty parentId
// becomes an empty element.
struct Row {
    std::string gcId, gcName, clientShow, parentId;
};

operatorstub::Reply categoryReply(const std::vector<Row>& rows)
{
    std::string body = "<list>\n";
    for (auto& row : rows) {
        // Only the name goes through escaped; ids, clientShow and parentId are pasted in as they
        // are, so test rows keep those to plain characters.
        body += "<goodsCategory><gcId>" + row.gcId + "</gcId><gcName>" + operatorstub::SeedXml::escaped(row.gcName)
            + "</gcName><clientShow>" + row.clientShow + "</clientShow><parentId>" + row.parentId
            + "</parentId></goodsCategory>\n";
    }
    operatorstub::Reply reply;
    reply.body = operatorstub::SeedXml::document(body + "</list>\n");
    return reply;
}

class GoodsCategoryPicker : public MallPageFixture {
protected:
    // The block is set only when one is given, so open(1) without a block leaves the picker with
    // no selection callback, which the last flea-mode check relies on.
    void open(int64_t module, std::function<void(const GoodsCategoryModel&)> block = nullptr)
    {
        // A root beneath the picker, so that closing the picker has somewhere to go.
        show(std::make_shared<BaseViewController>());
        picker = std::make_shared<GoodsCatagoryViewController>();
        picker->setEGoodsCategoryModule(module);
        if (block)
            picker->setSelectGoodsCategoryBlock(std::move(block));
        push(picker);
    }

    void scriptCategories(const std::string& path, const std::vector<Row>& rows)
    {
        auto reply = categoryReply(rows);
        // The lambda holds its own copy of the reply, so it can still answer after this call
        // returns.
        server.handle(path, [reply](const operatorstub::RecordedRequest&) { return reply; });
    }

    void tapParent(int row)
    {
        // Index paths are {section, row}, and both tables use section 0.
        picker->didSelectRowAtIndexPath(*picker->parentTableView(), { 0, row });
        settle();
    }
    void tapChild(int row)
    {
        picker->didSelectRowAtIndexPath(*picker->childTableView(), { 0, row });
        settle();
    }

    std::vector<std::string> names(const std::vector<GoodsCategoryModel>& list)
    {
        std::vector<std::string> shown;
        for (auto& each : list)
            shown.push_back(each.categoryName.value_or("?"));
        return shown;
    }
    std::vector<std::string> rightColumn()
    {
        auto& table = *picker->childTableView();
        std::vector<std::string> shown;
        // The row count comes from the picker's own data-source method, and names are read from
        // childCategory at the selected parent, so this reflects what the right table would show
        // for the current left choice.
        for (int row = 0; row < picker->numberOfRowsInSection(table, 0); ++row)
            shown.push_back(picker->childCategory()[picker->selParentTableCellId()][static_cast<size_t>(row)]
                                .categoryName.value_or("?"));
        return shown;
    }

    std::shared_ptr<GoodsCatagoryViewController> picker;
};

TEST_F(GoodsCategoryPicker, ColumnsPairEveryTopLevelCategoryWithItsOwnChildren)
{
    // Top-level rows are those with clientShow "0": 水果, 粮油 and 日用, in reply order. 日用 also has
    // parentId "1", so it appears under 水果 as well. 纸巾 (parent "3") lands under 日用 at index 2. 孤儿
    // (parent "9") has no matching parent. categoryData still counts all seven records.
    scriptCategories(kMallCategories,
        {
            { "1", "水果", "0", "" },
            { "11", "苹果", "1", "1" },
            { "2", "粮油", "0", "" },
            { "31", "纸巾", "2", "3" },
            { "3", "日用", "0", "1" }, // top level, and also listed under "水果"
            { "12", "香蕉", "1", "1" },
            { "91", "孤儿", "1", "9" }, // its parent is missing: shown nowhere
        });
    open(0);
    EXPECT_EQ(picker->categoryData().size(), 7u);
    EXPECT_EQ(names(picker->parentCategory()), (std::vector<std::string> { "水果", "粮油", "日用" }));
    ASSERT_EQ(picker->childCategory().size(), 3u);
    EXPECT_FALSE(picker->parentTableView()->isHidden());
    EXPECT_FALSE(picker->vLineImg()->isHidden());

    struct Case {
        int left;
        std::vector<std::string> right;
    } cases[] { { 0, { "苹果", "日用", "香蕉" } }, { 1, {} }, { 2, { "纸巾" } }, { 0, { "苹果", "日用", "香蕉" } } };
    for (auto& c : cases) {
        tapParent(c.left);
        EXPECT_EQ(picker->selParentTableCellId(), static_cast<size_t>(c.left));
        EXPECT_EQ(rightColumn(), c.right) << "left row " << c.left;
        EXPECT_EQ(topScreen(), picker) << "a top-level category never leaves the picker";
    }
    auto first = std::dynamic_pointer_cast<ParentCatagoryTableViewCell>(
        picker->parentTableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title()->text(), "水果");
    harness.snapshot("category-picker");
}

// A reply without a top-level category leaves the page empty; no answer is no empty mall: the columns show,
// with the failure in the wider one.
TEST_F(GoodsCategoryPicker, RepliesWithoutTopLevelLeaveThePageEmptyAndNoAnswerSaysSo)
{
    struct Case {
        const char* why;
        std::optional<std::vector<Row>> rows; // none: the request fails
        std::string toast;
    } cases[] {
        { "sub-categories only", std::vector<Row> { { "11", "苹果", "1", "1" } }, "暂无商品分类" },
        { "no records", std::vector<Row> {}, "暂无商品分类" },
        { "a 500", std::nullopt, kServiceToast },
    };
    for (auto& c : cases) {
        clearToast();
        if (c.rows) {
            scriptCategories(kMallCategories, *c.rows);
        } else {
            server.handle(kMallCategories, [](const operatorstub::RecordedRequest&) {
                operatorstub::Reply reply;
                reply.status = 500;
                return reply;
            });
        }
        // Each case opens a new picker above a new root, replacing the picker member.
        open(0);
        EXPECT_EQ(lastToast(), c.toast) << c.why;
        bool failed = !c.rows;
        // Both columns are hidden when the reply arrived but held no top-level category. On a
        // failed request they stay visible, and the child table shows the load failure instead.
        EXPECT_EQ(picker->parentTableView()->isHidden(), !failed) << c.why;
        EXPECT_EQ(picker->childTableView()->isHidden(), !failed) << c.why;
        EXPECT_EQ(picker->childTableView()->showsLoadFailure(), failed) << c.why;
        EXPECT_EQ(picker->numberOfRowsInSection(*picker->childTableView(), 0), 0) << c.why;
    }
}

TEST_F(GoodsCategoryPicker, MallModeAsksForTheMallsCategoriesAndOpensTheGoodsListAbove)
{
    // No reply is scripted here, so the categories come from the stub server's own data, which the
    // checks below expect to hold five top-level categories.
    open(0);
    auto request = server.lastRequestTo(kMallCategories);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->param("moduleType"), "-1");
    EXPECT_EQ(request->param("projectId"), "7");
    EXPECT_FALSE(server.lastRequestTo(kFleaCategories));
    // The demo's top-level categories, each with sub-categories of its own.
    ASSERT_EQ(picker->parentCategory().size(), 5u);
    for (size_t i = 0; i < picker->parentCategory().size(); ++i) {
        EXPECT_FALSE(picker->childCategory()[i].empty()) << i;
        for (auto& child : picker->childCategory()[i])
            EXPECT_EQ(child.parentId, picker->parentCategory()[i].categoryId);
    }

    tapParent(1);
    // The child is copied before the tap, which pushes the goods list above the picker.
    auto chosen = picker->childCategory()[1][0];
    tapChild(0);
    auto list = std::dynamic_pointer_cast<NormalGoodsListViewController>(topScreen());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->eSearchGoodsType(), 1);
    EXPECT_EQ(list->goodsCategory().categoryId, chosen.categoryId);
    EXPECT_EQ(list->goodsCategory().categoryFlag, "1");
    // The pop is not animated, and settle runs before checking that the picker is back on top with
    // its left selection kept.
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(topScreen(), picker);
    EXPECT_EQ(picker->selParentTableCellId(), 1u) << "the choice on the left stays";
}

TEST_F(GoodsCategoryPicker, FleaModeHandsThePickBackAndCloses)
{
    scriptCategories(kFleaCategories,
        { { "F1", "数码", "0", "" }, { "F11", "手机", "1", "F1" }, { "F2", "家具", "0", "" }, { "F21", "桌椅", "1", "F2" } });
    std::vector<std::pair<std::string, std::string>> picked;
    open(1, [&picked](const GoodsCategoryModel& category) {
        picked.emplace_back(category.categoryId.value_or(""), category.categoryName.value_or(""));
    });
    auto request = server.lastRequestTo(kFleaCategories);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->param("moduleType"), "5");
    EXPECT_FALSE(request->param("projectId")) << "the flea market's categories are not per project";
    EXPECT_FALSE(server.lastRequestTo(kMallCategories));

    // Row 1 on the left is 家具, so child row 0 is 桌椅, id F21.
    tapParent(1);
    tapChild(0);
    EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::string>> { { "F21", "桌椅" } }));
    EXPECT_NE(topScreen(), picker) << "the picker closed";
    // Only the root screen from open stays on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // The second picker has no block, so a child tap must only close it and leave picked
    // unchanged.
    open(1);
    tapChild(0);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "without a block the pick only closes the picker";
    EXPECT_EQ(picked.size(), 1u);
}

}
