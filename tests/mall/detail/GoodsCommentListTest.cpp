/*
 * Drives the goods comment list page against the stub server. The fixture opens a page for a goods
 * id, reads back the pageNum each comments request carried, loads more, and can seed a goods with
 * a chosen number of comments. The tests check four things: paging goes in tens until a short or
 * empty page closes the footer, refresh starts again at page 1, a failed page is asked for again,
 * and a comment row's pictures open the viewer and are cleared when the row is reused.
 */
#include "app/PXImagePickerViewController.h"
#include "mall/detail/GoodsComment.h"
#include "mall/detail/GoodsCommentListViewController.h"
#include "mall/detail/GoodsCommentTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "tests/mall/MallPageFixture.h"

namespace {

using namespace malltest;

class GoodsCommentList : public MallPageFixture {
protected:
    // Each call replaces page with a new controller, so a test that opens twice keeps only the
    // last one. The goods id is set before show.
    void open(const std::string& goodsId)
    {
        page = std::make_shared<GoodsCommentListViewController>();
        page->setWaresId(goodsId);
        show(page);
    }

    // Gives the pageNum of every recorded comments request in the order sent, or "-" for a request
    // without one. Three pages read give {"1","2","3"}, and a page asked for twice shows up twice.
    std::vector<std::string> askedPages() const
    {
        std::vector<std::string> pages;
        for (auto& request : server.requestsTo(kCommentsPath))
            pages.push_back(request.param("pageNum").value_or("-"));
        return pages;
    }

    // Settles after asking, so the checks that follow see the answered page.
    void loadMore()
    {
        page->loadMore();
        settle();
    }

    bool noMoreData() const { return page->tableView()->loadMoreFooter()->hasNoMoreData(); }

    // Seeds goods G1002 with count comments whose desc runs d1, d2, … and which have no pictures.
    // The test that uses it calls it before open.
    void setComments(size_t count)
    {
        std::vector<operatorstub::GoodsService::Comment> comments;
        for (size_t i = 1; i <= count; ++i)
            comments.push_back({ "", { { "userName", "u" }, { "desc", "d" + std::to_string(i) }, { "goodsPic", "" } } });
        goods().setComments("G1002", std::move(comments));
    }

    std::shared_ptr<GoodsCommentListViewController> page;
};

// G1001 has 25 comments: pages of 10, 10 and 5. The short third page marks the footer as having no
// more, so the fourth loadMore sends no request.
TEST_F(GoodsCommentList, PagesTwentyFiveByTen)
{
    open("G1001");
    EXPECT_EQ(page->goodsCommentArray().size(), 10u);
    EXPECT_FALSE(noMoreData());
    loadMore();
    EXPECT_EQ(page->goodsCommentArray().size(), 20u);
    loadMore();
    EXPECT_EQ(page->goodsCommentArray().size(), 25u);
    EXPECT_TRUE(noMoreData());
    loadMore();
    EXPECT_EQ(askedPages(), (std::vector<std::string> { "1", "2", "3" })) << "a short list asks nothing more";
    EXPECT_EQ(page->goodsCommentArray().back().desc.value_or(""), "颗粒饱满，煮粥也好吃。（第25条）");

    // Refresh drops the 25 loaded rows and asks for page 1 again, leaving 10.
    page->refresh();
    settle();
    EXPECT_EQ(page->goodsCommentArray().size(), 10u) << "pull-to-refresh starts again from page 1";
    EXPECT_EQ(askedPages().back(), "1");
    harness.snapshot("goods-comments");
}

// Ten comments fill page 1 exactly, so the footer stays open until page 2 comes back empty.
TEST_F(GoodsCommentList, ExactlyTenKeepsPagingOpenUntilAnEmptyPage)
{
    setComments(10);
    open("G1002");
    EXPECT_FALSE(noMoreData());
    loadMore();
    EXPECT_EQ(askedPages(), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(page->goodsCommentArray().size(), 10u);
    EXPECT_TRUE(noMoreData());
}

TEST_F(GoodsCommentList, FailedLoadMoreAsksTheSamePageAgain)
{
    open("G1001");
    // From here every comments request gets a 500, so the loadMore below fails.
    server.handle(kCommentsPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    loadMore();
    EXPECT_EQ(lastToast(), kServiceToast);
    EXPECT_EQ(page->pageNum(), 1) << "the failed page was not shown";
    EXPECT_EQ(page->goodsCommentArray().size(), 10u);
    // Puts the stub goods service back; the retry asks for page 2 again, since the failed page was
    // never counted.
    goods().install(server);
    loadMore();
    EXPECT_EQ(askedPages(), (std::vector<std::string> { "1", "2", "2" }));
    EXPECT_EQ(page->goodsCommentArray().size(), 20u);
}

TEST_F(GoodsCommentList, PicturesOpenTheViewerWithAllOfThem)
{
    open("G1001");
    auto cell = std::dynamic_pointer_cast<GoodsCommentTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->goodsUrl().size(), 5u);
    // Only the third of the five picture buttons is tapped, yet the viewer must get all five urls.
    EXPECT_EQ(cell->timeLabel()->text(), "2026-11-01 10:00:30") << "the time is cut to 19 characters";
    harness.tap(cell->pictureButtons()[2]);
    settle();
    auto viewer = std::dynamic_pointer_cast<PXImagePickerViewController>(topScreen());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->imgUrlArray().size(), 5u);
}

TEST(GoodsCommentRow, ReusedRowClearsThePicturesOfTheLastComment)
{
    auto cell = GoodsCommentTableViewCell::make();
    GoodsComment withPictures;
    // A date with a ".0" fraction is cut to its first 19 characters. The 10-character date below
    // is shown whole.
    withPictures.initWithDictionary({ { "goodsPic", "a.jpg,b.jpg" }, { "date", "2016-05-01 10:20:30.0" } });
    cell->loadCellData(withPictures);
    EXPECT_FALSE(cell->pictureButtons()[1]->isHidden());
    EXPECT_TRUE(cell->pictureButtons()[2]->isHidden());
    EXPECT_EQ(cell->timeLabel()->text(), "2016-05-01 10:20:30");
    GoodsComment without;
    without.initWithDictionary({ { "goodsPic", "" }, { "date", "2016-05-01" } });
    cell->loadCellData(without);
    EXPECT_TRUE(cell->goodsUrl().empty());
    EXPECT_TRUE(cell->pictureButtons()[0]->isHidden());
    EXPECT_EQ(cell->timeLabel()->text(), "2016-05-01");
    // handed starts non-empty, so the check proves clickImages handed over the empty list.
    std::vector<std::string> handed { "x" };
    cell->setSelectImagesBlock([&](const std::vector<std::string>& urls) { handed = urls; });
    cell->clickImages();
    EXPECT_TRUE(handed.empty());
}

}
