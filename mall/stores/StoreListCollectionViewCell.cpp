/*
 * Builds and fills one store tile of the store directory. make creates the tile and builds its
 * subviews once, loadCellData sets picture, name and phone from a row of strings, and
 * layoutSubviews stacks them over a dotted line along the bottom edge.
 */
#include "mall/stores/StoreListCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<StoreListCollectionViewCell> StoreListCollectionViewCell::make()
{
    std::shared_ptr<StoreListCollectionViewCell> cell(new StoreListCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

void StoreListCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_icon = ui::make<ui::ImageView>();
    m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_icon);
    m_name = ui::make<ui::Label>();
    m_name->setFont(ui::Font::systemFont(13));
    m_name->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_name->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(m_name);
    m_telno = ui::make<ui::Label>();
    m_telno->setFont(ui::Font::systemFont(11));
    m_telno->setTextColor(ui::Color::rgb255(131, 131, 131));
    m_telno->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(m_telno);
    auto dotted = ui::make<ui::ImageView>();
    dotted->setImage(ui::Image::named("bottomDottedLine"));
    dotted->setContentMode(ui::ContentMode::ScaleToFill);
    m_bottomLineView = dotted;
    content->addSubview(m_bottomLineView);
}

void StoreListCollectionViewCell::loadCellData(const std::vector<std::string>& store)
{
    // A row shorter than three strings leaves the missing fields empty instead of reading past the
    // end.
    auto text = [&](size_t index) { return index < store.size() ? store[index] : std::string(); };
    // The first string is a bundled image name, not an address.
    m_icon->setImage(ui::Image::named(text(0)));
    m_name->setText(text(1));
    m_telno->setText(text(2));
}

void StoreListCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The picture is a square inset 10 points. A tile 100 wide gets an 80 by 80 picture, the name
    // at y 94 and the phone at y 114.
    double side = bounds.width() - 20;
    m_icon->setFrame(ui::Rect(10, 10, side, side));
    m_name->setFrame(ui::Rect(5, side + 14, bounds.width() - 10, 18));
    m_telno->setFrame(ui::Rect(5, side + 34, bounds.width() - 10, 16));
    m_bottomLineView->setFrame(ui::Rect(0, bounds.height() - 1, bounds.width(), 1));
}
