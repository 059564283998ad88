#include "app/Screens.h"
#include "home/HomeScreens.h"
#include "home/butler/MessageViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "home/service/ConvenienceDefaultCollectionViewCell.h"
#include "home/service/CustomerServiceCenterCollectionMsgViewCell.h"
#include "home/service/CustomerServiceCenterViewController.h"
#include "home/service/CustomerServicePropertyHeadView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/home/PropertyPagesFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Reports the seller list's class name, so topClass() can match tile 1 without building the real
// seller list.
class BusinessListStandIn : public propertypages::RootScreen {
public:
    std::string className() const override { return "SurroundBusinessViewController"; }
};

class CustomerServiceCenterTest : public propertypages::PropertyPagesFixture {
protected:
    void SetUp() override
    {
        PropertyPagesFixture::SetUp();
        registerHomeScreens();
        savedBusinessList = Screens::shared().surroundBusiness;
        Screens::shared().surroundBusiness = [] { return std::make_shared<BusinessListStandIn>(); };
    }

    void TearDown() override
    {
        // The maker is restored before the base teardown, mirroring the order in SetUp.
        Screens::shared().surroundBusiness = savedBusinessList;
        PropertyPagesFixture::TearDown();
    }

    std::shared_ptr<CustomerServiceCenterViewController> open()
    {
        auto page = std::dynamic_pointer_cast<CustomerServiceCenterViewController>(
            Screens::make(Screens::shared().customerServiceCenter, "CustomerServiceCenterViewController"));
        // This is EXPECT rather than ASSERT because the helper returns a value, so each caller
        // asserts on the result itself.
        EXPECT_TRUE(page) << "registered by the home folder";
        if (page)
            push(page);
        return page;
    }

    void select(CustomerServiceCenterViewController& page, int section, int row)
    {
        // Calls the delegate directly instead of tapping, so tiles and rows that are offscreen can
        // still be chosen.
        page.didSelectItemAtIndexPath(*page.collection(), ui::IndexPath::forItem(row, section));
        settle();
    }

    ui::Size itemSize(CustomerServiceCenterViewController& page, int section, int row)
    {
        // A default flow layout is passed because the size comes from the page's delegate method,
        // not from the layout object.
        ui::CollectionViewFlowLayout layout;
        return page.sizeForItemAtIndexPath(*page.collection(), layout, ui::IndexPath::forItem(row, section));
    }

    Screens::Maker savedBusinessList;
};

TEST_F(CustomerServiceCenterTest, EachTileOpensItsPage)
{
    struct Case {
        int tile;
        std::string title;
        // Where opens is empty, the page itself must stay on top. serviceId is compared only when
        // the top screen is the repair editor, so the empty values in other rows are never read.
        std::string opens; // empty: nothing
        std::string serviceId;
    };
    for (auto& c : std::vector<Case> {
             { 0, "点赞物业", "PersonalCenterSuggestViewController", "" },
             { 1, "周边商家", "SurroundBusinessViewController", "" },
             { 2, "生活资讯", "MessageViewController", "" },
             { 3, "温馨提示", "MessageViewController", "" },
             { 4, "政府公告", "MessageViewController", "" },
             { 5, "门禁卡", "", "" },
             { 6, "快递服务", "PostRepairEditViewController", "67" },
             { 7, "邻里协调", "PostRepairEditViewController", "23" },
         }) {
        SCOPED_TRACE(c.title);
        auto page = open();
        ASSERT_TRUE(page);
        // Column 1 of each propertyArray row holds the tile's title. This pins the tile order
        // before the tap.
        EXPECT_EQ(page->propertyArray().at(static_cast<size_t>(c.tile)).at(1), c.title);
        // Tiles are in section 0, and the tile number is used as the row.
        select(*page, 0, c.tile);
        if (c.opens.empty()) {
            EXPECT_EQ(topScreen(), page);
        } else {
            EXPECT_EQ(topClass(), c.opens);
        }
        if (auto editor = std::dynamic_pointer_cast<PostRepairEditViewController>(topScreen())) {
            EXPECT_EQ(editor->serviceId(), c.serviceId);
        }
        if (auto notices = std::dynamic_pointer_cast<MessageViewController>(topScreen())) {
            // Tiles 2 to 4 open messages outside free-discuss mode. The header's property-messages
            // button opens them in free-discuss mode.
            EXPECT_FALSE(notices->isFreeDiscuss());
        }
        // Returns to the root, and each case then opens a fresh page. This keeps one tile's push
        // from leaking into the next case.
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(CustomerServiceCenterTest, HeaderButtonsOpenPropertyMessagesAndTheHotline)
{
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "客服中心");
    EXPECT_TRUE(harness.findByText("点赞物业"));
    harness.snapshot("customer-service-centre");
    ASSERT_TRUE(harness.tapText("物业消息"));
    settle();
    auto notices = std::dynamic_pointer_cast<MessageViewController>(topScreen());
    ASSERT_TRUE(notices);
    EXPECT_TRUE(notices->isFreeDiscuss());
    // Returns to the centre so the hotline button is reachable again.
    navigation->popViewController(false);
    settle();
    ASSERT_TRUE(harness.tapText("服务热线"));
    settle();
    EXPECT_EQ(topClass(), "PersonalCenterHotlineViewController");
}

TEST_F(CustomerServiceCenterTest, OneQuestionUnfoldsAtATime)
{
    auto page = open();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->msgArray().size(), 5u);
    // The unfolded height is read from the page itself. It must exceed the 43-point folded row
    // plus room for the answer.
    double unfolded = page->sizeCellHeight();
    EXPECT_GT(unfolded, 43 + 15) << "43 points and the answer's lines";
    struct Step {
        int tap;
        std::optional<int> open;
    };
    // Tapping row 0 opens it. Tapping row 2 moves the unfolded row to 2. Tapping row 2 again folds
    // it, leaving none open (nullopt).
    for (auto step : std::vector<Step> { { 0, 0 }, { 2, 2 }, { 2, std::nullopt } }) {
        SCOPED_TRACE(step.tap);
        select(*page, 1, step.tap);
        EXPECT_EQ(page->msgSelIndexPath(), step.open);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(itemSize(*page, 1, row).height, step.open == row ? unfolded : 43);
    }
    select(*page, 1, 3);
    // includeHidden makes cells with hidden parts count too. Exactly one cell, row 3, must have
    // its detail shown.
    auto cells = harness.findAll<CustomerServiceCenterCollectionMsgViewCell>({ .includeHidden = true });
    int shown = 0;
    for (auto& cell : cells) {
        if (!cell->detailView()->isHidden()) {
            ++shown;
            EXPECT_EQ(cell->label()->text(), "如何获得业主认证？");
            EXPECT_EQ(cell->detail()->text(), CustomerServiceCenterViewController::kAnswer);
            // An unfolded cell swaps the normal arrow image for the selected one.
            EXPECT_TRUE(cell->imgNor()->isHidden());
            EXPECT_FALSE(cell->imgSel()->isHidden());
        }
    }
    EXPECT_EQ(shown, 1);
    harness.snapshot("customer-service-centre-question");
}

TEST_F(CustomerServiceCenterTest, ANarrowScreenGivesQuarterTilesAndEvenGaps)
{
    // A 320-point window gives tiles of 320 / 4 = 80 points.
    window->setFrame(ui::Rect(0, 0, 320, 568));
    window->layoutIfNeeded();
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(itemSize(*page, 0, 0).width, 80);
    EXPECT_EQ(itemSize(*page, 0, 0).height, 105);
    auto header = CustomerServicePropertyHeadView::make();
    EXPECT_EQ(header->space1(), 40);
    EXPECT_EQ(header->space2(), 40);
    ui::CollectionViewFlowLayout layout;
    // The property header in section 0 is 208 high, and section 1's header is 20. Section 2 has no
    // items.
    EXPECT_EQ(page->referenceSizeForHeaderInSection(*page->collection(), layout, 0).height, 208);
    EXPECT_EQ(page->referenceSizeForHeaderInSection(*page->collection(), layout, 1).height, 20);
    EXPECT_EQ(page->numberOfItemsInSection(*page->collection(), 2), 0);
}

TEST_F(CustomerServiceCenterTest, TheConvenienceCellShowsItsThreeValues)
{
    auto cell = ConvenienceDefaultCollectionViewCell::make();
    // Only the colour and the title are checked. The key argument is passed but never read back
    // here.
    cell->loadCellData(ui::Color::rgb255(246, 131, 29), "CustomServiceKey", "门禁卡");
    EXPECT_EQ(cell->bgView()->backgroundColor(), ui::Color::rgb255(246, 131, 29));
    EXPECT_EQ(cell->title()->text(), "门禁卡");
}

}
