#include "home/tab/HomeViewController.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/GoodsListViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "server/GoodsService.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <map>

namespace {

// A PNG of broad colour bands: small on the wire however many pixels its header claims, as an operator's
// oversized goods pictures are.
std::string bandedPng(int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        uint32_t band = static_cast<uint32_t>(y * 8 / height);
        std::fill_n(&pixels[static_cast<size_t>(y) * width], width, 0xFF000000u | band * 30 << 16 | 0x4080);
    }
    return ui::Image::fromPixels(width, height, std::move(pixels)).pngData();
}

// The signed-in resident searches the mall for goods whose pictures are far larger than their tiles.
class LargePicturesJourney : public journeytest::SignedInJourney {
protected:
    void prepareServices() override
    {
        auto& goods = services.module<operatorstub::GoodsService>();
        for (auto& [id, side] : pictureSides) {
            goods.addGoods({ { { "goodsId", id }, { "goodsName", "巨幅图片大米" + id }, { "goodsPrice", "20.50" },
                { "goodsUrl", "goods/" + id + ".png" }, { "moduleType", "1" }, { "isPutGoods", "1" },
                { "categoryId", "C02" }, { "sellerId", "S01" }, { "sellerName", "邻家生鲜" }, { "standardModel", "5kg" },
                { "remainCount", "9" } } });
            operatorstub::Reply reply;
            reply.contentType = "image/png";
            reply.body = bandedPng(side.first, side.second);
            server.script("files/goods/" + id + ".png", reply);
        }
    }

    // The search results for the large pictures' goods, their replies and pictures in.
    std::vector<std::shared_ptr<GoodsCollectionViewCell>> searchResults()
    {
        launch();
        auto stack = openTab(0);
        auto home = stack ? std::dynamic_pointer_cast<HomeViewController>(stack->topViewController()) : nullptr;
        EXPECT_TRUE(home);
        if (!home)
            return {};
        home->selectFunctionArea(1);
        settle();
        auto front = std::dynamic_pointer_cast<GoodsListViewController>(stack->topViewController());
        EXPECT_TRUE(front);
        if (!front)
            return {};
        front->searchTextField()->setText("巨幅");
        front->searchBtnClickHandler();
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<NormalGoodsListViewController>(stack->topViewController()));
        settle();
        return harness.findAll<GoodsCollectionViewCell>();
    }

    size_t pictureRequests() const
    {
        size_t count { 0 };
        for (auto& request : server.requests())
            count += request.path.starts_with("files/goods/L") ? 1 : 0;
        return count;
    }

    std::map<std::string, std::pair<int, int>> pictureSides { { "L1", { 4096, 4096 } }, { "L2", { 4096, 4096 } },
        { "L3", { 3000, 2000 } } };
};

// Each tile's picture is decoded at the pixels the tile draws it at, not at the 4096 x 4096 of its body,
// and keeps its size in points; the disk cache gives it back at that size without the operator.
TEST_F(LargePicturesJourney, TilesDecodeLargePicturesAtTheSizeTheyAreDrawnAt)
{
    auto cells = searchResults();
    ASSERT_EQ(cells.size(), pictureSides.size());
    auto placeholder = ui::Image::named("DefaultImg");
    auto check = [&](const char* when) {
        for (auto& cell : cells) {
            SCOPED_TRACE(std::string(when) + ": " + cell->goodsName()->text());
            auto& view = *cell->picture();
            ui::Image shown = view.image();
            ui::Size drawn = view.drawnPixels();
            ASSERT_GT(drawn.width, 0);
            ASSERT_FALSE(shown.isEmpty());
            ASSERT_FALSE(shown == placeholder) << "the picture arrived";
            // Aspect-filled: it covers the tile's pixels and is no larger than needed to.
            EXPECT_GE(shown.pixelWidth(), drawn.width);
            EXPECT_GE(shown.pixelHeight(), drawn.height);
            EXPECT_TRUE(shown.pixelWidth() <= drawn.width + 1 || shown.pixelHeight() <= drawn.height + 1)
                << shown.pixelWidth() << " x " << shown.pixelHeight() << " for " << drawn.width << " x " << drawn.height;
            auto side = pictureSides.at(cell->goodsName()->text().substr(std::string("巨幅图片大米").size()));
            EXPECT_NEAR(shown.size().width, side.first, 1);
            EXPECT_NEAR(shown.size().height, side.second, side.second * 0.01);
        }
    };
    check("from the operator");
    harness.snapshot("journey-large-pictures");
    size_t requests = pictureRequests();
    EXPECT_EQ(requests, pictureSides.size());

    net::ImageLoader::shared().clearMemoryCache();
    for (auto& cell : cells)
        cell->picture()->setImage({});
    auto grid = cells.front()->superview();
    while (grid && !std::dynamic_pointer_cast<ui::CollectionView>(grid))
        grid = grid->superview();
    ASSERT_TRUE(grid);
    std::dynamic_pointer_cast<ui::CollectionView>(grid)->reloadData();
    settle();
    cells = harness.findAll<GoodsCollectionViewCell>();
    check("from the disk cache");
    EXPECT_EQ(pictureRequests(), requests) << "the disk cache answered";
}

// A picture whose header claims more pixels than the setting allows is never decoded: its tile keeps the
// placeholder. One within the limit shows.
TEST_F(LargePicturesJourney, PicturesOverThePixelCapKeepThePlaceholder)
{
    foundation::Settings::shared().set("image_max_megapixels", "10");
    pictureSides = { { "L1", { 4000, 3000 } }, { "L2", { 3000, 3000 } } };
    // The goods were seeded before this test's sides were set: script the pictures again.
    for (auto& [id, side] : pictureSides) {
        operatorstub::Reply reply;
        reply.contentType = "image/png";
        reply.body = bandedPng(side.first, side.second);
        server.script("files/goods/" + id + ".png", reply);
    }
    auto cells = searchResults();
    auto placeholder = ui::Image::named("DefaultImg");
    std::map<std::string, bool> shown;
    for (auto& cell : cells)
        shown[cell->goodsName()->text()] = !(cell->picture()->image() == placeholder);
    EXPECT_EQ(shown, (std::map<std::string, bool> { { "巨幅图片大米L1", false }, { "巨幅图片大米L2", true },
                         { "巨幅图片大米L3", true } }));
}

}
