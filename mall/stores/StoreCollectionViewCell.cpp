/*
 * Builds and fills one goods tile of the three-column store goods grid. make creates the tile and
 * then builds its subviews once. loadCellData fills them from a goods record and picks which grid
 * lines this tile draws, and layoutSubviews places everything from the tile's current bounds. The
 * grid lines are the tiles' own views, so a grid with zero spacing looks ruled without drawing
 * lines of its own.
 */
#include "mall/stores/StoreCollectionViewCell.h"

#include "app/Common.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// Construction and subview building are split, so every tile made here has its views in place
// before any data reaches it.
std::shared_ptr<StoreCollectionViewCell> StoreCollectionViewCell::make()
{
    std::shared_ptr<StoreCollectionViewCell> cell(new StoreCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

void StoreCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_icon = ui::make<ui::ImageView>();
    m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_icon->setClipsToBounds(true);
    content->addSubview(m_icon);
    m_name = ui::make<ui::Label>();
    m_name->setFont(ui::Font::systemFont(12));
    m_name->setTextColor(ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_name);
    m_price = ui::make<ui::Label>();
    m_price->setFont(ui::Font::systemFont(12));
    m_price->setTextColor(ui::Color::rgb255(236, 68, 17));
    content->addSubview(m_price);
    m_saleCount = ui::make<ui::Label>();
    m_saleCount->setFont(ui::Font::systemFont(11));
    m_saleCount->setTextColor(ui::Color::rgb255(131, 131, 131));
    m_saleCount->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_saleCount);
    auto dotted = ui::make<ui::ImageView>();
    dotted->setImage(ui::Image::named("bottomDottedLine"));
    m_bottomLineView = dotted;
    content->addSubview(m_bottomLineView);
    // The horizontal line view is built and added, but layoutSubviews gives it a zero frame, so it
    // takes no room.
    m_horizonLineImg = ui::make<ui::View>();
    m_horizonLineImg->setBackgroundColor(ui::Color::rgb255(220, 220, 220));
    content->addSubview(m_horizonLineImg);
    m_verticalLineImg = ui::make<ui::View>();
    m_verticalLineImg->setBackgroundColor(ui::Color::rgb255(220, 220, 220));
    content->addSubview(m_verticalLineImg);
}

// Ids 2, 5, 8 and so on end a row and draw no vertical line; every other tile draws one along its
// right edge.
bool StoreCollectionViewCell::showsVerticalLine(int cellId) { return cellId % kColumns != kColumns - 1; }

bool StoreCollectionViewCell::showsBottomLine(int cellId, int totalCount)
{
    // Three goods or fewer fit in one row, and that row gets no bottom line.
    if (totalCount <= kColumns)
        return false;
    // A tile draws its bottom line while its row, cellId / 3, differs from totalCount / 3. With 7
    // goods, 7 / 3 = 2, so ids 0 to 5 (rows 0 and 1) draw it and id 6 does not. With 6 goods all
    // six draw it, as no tile sits in row 2.
    return cellId / kColumns != totalCount / kColumns;
}

void StoreCollectionViewCell::loadCellData(const WaresList& goods, bool isHomeView, int cellId, int totalCount)
{
    // goodsUrl may hold several addresses split by commas, and only the first is shown. A missing
    // or empty list gives an empty address, with DefaultImg as the placeholder.
    auto pictures = GoodsPacking::split(goods.goodsUrl.value_or(""), ",");
    m_icon->setImageURL(Common::setCorrectURL(pictures.empty() ? std::string() : pictures.front()),
        ui::Image::named("DefaultImg"));
    m_name->setText(goods.goodsName.value_or(""));
    m_price->setText("￥" + goods.goodsActualPrice.value_or(""));
    m_saleCount->setText("￥" + goods.goodsPrice.value_or(""));
    // On the home view the line visibility is not touched, so the lines keep whatever hidden state
    // the reused tile had.
    if (isHomeView)
        return;
    m_verticalLineImg->setHidden(!showsVerticalLine(cellId));
    m_bottomLineView->setHidden(!showsBottomLine(cellId, totalCount));
}

void StoreCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The picture is a square inset 8 points on each side. On a tile 100 wide it is 84 by 84, the
    // name sits at y 96, and the two price labels sit at y 116, one in each half.
    double side = bounds.width() - 16;
    m_icon->setFrame(ui::Rect(8, 8, side, side));
    m_name->setFrame(ui::Rect(6, side + 12, bounds.width() - 12, 18));
    m_price->setFrame(ui::Rect(6, side + 32, (bounds.width() - 12) / 2, 18));
    m_saleCount->setFrame(ui::Rect(bounds.width() / 2, side + 32, bounds.width() / 2 - 6, 18));
    m_bottomLineView->setFrame(ui::Rect(0, bounds.height() - 1, bounds.width(), 1));
    m_horizonLineImg->setFrame(ui::Rect(0, 0, 0, 0));
    m_verticalLineImg->setFrame(ui::Rect(bounds.width() - 0.5, 0, 0.5, bounds.height()));
}
