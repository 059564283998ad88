/*
 * Builds and fills the nearby-seller cell: make creates the cell under a shared_ptr and then
 * builds every subview, loadCellData copies one SurroundBusinessModel into them and measures the
 * name, and layoutSubviews places them around a vertically centred cover. The static helpers turn
 * raw score, label and phone texts into the star share, the tag list and the dial address. The
 * dial button runs whatever dialToStoreBlock the last load set.
 */
#include "home/tab/EasyLiveCollectionViewCell.h"

#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kCoverX { 10 };
constexpr double kCoverSide { 90 };
constexpr double kTextX { 110 };
constexpr double kNameHeight { 21 };
constexpr double kStarsWidth { 80 };
constexpr double kStarsHeight { 14 };
constexpr double kDialSide { 44 };
const ui::Color kBadgeColour { ui::Color::rgb255(246, 131, 29) };
const ui::Color kGreyText { ui::Color::white(120.0 / 255) };

double screenWidth() { return ui::Window::screenSize().width; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}

std::shared_ptr<EasyLiveCollectionViewCell> EasyLiveCollectionViewCell::make()
{
    std::shared_ptr<EasyLiveCollectionViewCell> cell(new EasyLiveCollectionViewCell);
    // awakeFromNib calls shared_from_this, which needs the shared_ptr made just above to own the
    // cell already.
    cell->awakeFromNib();
    return cell;
}

void EasyLiveCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_storeCoverImg = ui::make<ui::ImageView>();
    m_storeCoverImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_storeCoverImg->setClipsToBounds(true);
    m_storeCoverImg->setImage(ui::Image::named("BusinessDefaultImg"));
    content->addSubview(m_storeCoverImg);
    m_storeName = ui::make<ui::Label>();
    m_storeName->setFont(ui::Font::systemFont(15));
    m_storeName->setTextColor(ui::Color::white(51.0 / 255));
    m_storeName->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    content->addSubview(m_storeName);
    m_vipBtn = ui::Button::make();
    m_vipBtn->setTitle("认证");
    m_vipBtn->setTitleColor(kBadgeColour);
    m_vipBtn->titleLabel()->setFont(ui::Font::systemFont(10));
    // The badge takes no touches and stays hidden until a load finds the seller verified.
    m_vipBtn->setUserInteractionEnabled(false);
    m_vipBtn->setHidden(true);
    content->addSubview(m_vipBtn);
    m_starView = NHStarRatingView::make(ui::Rect(0, 0, kStarsWidth, kStarsHeight));
    content->addSubview(m_starView);
    m_price = ui::make<ui::Label>();
    m_price->setFont(ui::Font::systemFont(13));
    m_price->setTextColor(kGreyText);
    content->addSubview(m_price);
    m_catagoryView = ui::make<ui::View>();
    content->addSubview(m_catagoryView);
    m_address = ui::make<ui::Label>();
    m_address->setFont(ui::Font::systemFont(13));
    m_address->setTextColor(kGreyText);
    m_address->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    content->addSubview(m_address);
    m_distance = ui::make<ui::Label>();
    m_distance->setFont(ui::Font::systemFont(13));
    m_distance->setTextColor(kGreyText);
    m_distance->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_distance);
    m_dialBtn = ui::Button::make();
    m_dialBtn->setImage(ui::Image::named("DialStoreImg"));
    // The button's action holds the cell only weakly: the cell owns the button through its content
    // view, so a strong capture would keep both alive.
    std::weak_ptr<EasyLiveCollectionViewCell> weak
        = std::static_pointer_cast<EasyLiveCollectionViewCell>(shared_from_this());
    m_dialBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->dialBtnClickHandler();
    });
    content->addSubview(m_dialBtn);
    m_splitLine = ui::make<ui::ImageView>();
    m_splitLine->setBackgroundColor(ui::Color::white(221.0 / 255));
    content->addSubview(m_splitLine);
}

float EasyLiveCollectionViewCell::starShare(const std::optional<std::string>& score)
{
    // "4.3" gives floor(4.8) = 4 stars, so 0.8; "4.5" gives 5, so 1.0; "7" is held to 5 and "-2"
    // to 0; "abc" stops strtod at its first character and gives 0; "inf" and "nan" are refused by
    // isfinite.
    if (!score || score->empty())
        return 0;
    const char* text = score->c_str();
    char* end { nullptr };
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value))
        return 0;
    double stars = std::floor(std::clamp(value, 0.0, 5.0) + 0.5);
    return static_cast<float>(stars / 5);
}

std::vector<std::string> EasyLiveCollectionViewCell::tags(const std::optional<std::string>& label)
{
    std::vector<std::string> parts;
    if (!label)
        return parts;
    size_t start { 0 };
    // Looping while start is at most the size lets a part after the last bar be read; "a||b|"
    // splits into "a", "", "b" and "", and only "a" and "b" are kept.
    while (start <= label->size()) {
        auto bar = label->find('|', start);
        auto part = label->substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!part.empty())
            parts.push_back(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return parts;
}

std::optional<std::string> EasyLiveCollectionViewCell::telURL(const std::optional<std::string>& phone)
{
    if (!phone)
        return std::nullopt;
    // Numbers are often written in groups ("0571 8888 6602"); the groups dial as one number.
    std::string text;
    for (char c : *phone) {
        if (c != ' ')
            text += c;
    }
    if (text.empty())
        return std::nullopt;
    // A leading "+" is skipped; after it each character must be a digit or a "-" that follows a
    // digit, so "1--2" and "+-1" are refused.
    size_t i = text[0] == '+' ? 1 : 0;
    bool lastWasDigit { false };
    bool anyDigit { false };
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isDigit(c)) {
            lastWasDigit = true;
            anyDigit = true;
        } else if (c == '-' && lastWasDigit) {
            lastWasDigit = false;
        } else {
            return std::nullopt;
        }
    }
    // A number ending in "-", such as "123-", or one with no digit at all is refused.
    if (!anyDigit || !lastWasDigit)
        return std::nullopt;
    return "tel://" + text;
}

// Sets only the stars to read-only; the labels keep whatever they showed before.
void EasyLiveCollectionViewCell::loadCellData() { m_starView->setIsEdit(false); }

void EasyLiveCollectionViewCell::loadCellData(const SurroundBusinessModel& business, bool hideSplitLine)
{
    double width = screenWidth();
    m_starView->setIsEdit(false);
    m_splitLine->setHidden(hideSplitLine);

    // Only the first of the comma-separated picture addresses is shown; with none, the empty
    // address still resets a reused cell to the default image.
    auto pictures = Common::vaildString(business.businessPicUrl);
    if (!pictures.empty()) {
        auto first = pictures.substr(0, pictures.find(','));
        m_storeCoverImg->setImageURL(Common::setCorrectURL(first), ui::Image::named("BusinessDefaultImg"));
    } else {
        m_storeCoverImg->setImageURL("", ui::Image::named("BusinessDefaultImg"));
    }

    bool verified = business.isVerified == "1";
    if (verified)
        Common::setRoundBorder(*m_vipBtn, 0.5, 4, kBadgeColour);
    m_vipBtn->setHidden(!verified);

    auto name = Common::vaildString(business.businessName);
    // The measured width, capped at the screen width less 205, is kept so that layoutSubviews can
    // put the badge 4 after the end of the name.
    m_storeNameWidth = Common::labelDemandWidthWithText(
        name, ui::Font::systemFont(15), ui::Size { width - 205, kNameHeight });
    m_price->setText("￥" + Common::vaildString(business.perConsumption) + "/人");
    m_storeName->setText(name);
    m_address->setText(Common::vaildString(business.address));
    m_distance->setText(Common::vaildString(business.distance));

    // The address is worked out now and copied into the block, so the dial button of a reused cell
    // calls the seller it shows; a phone that telURL refuses makes the button do nothing.
    auto url = telURL(business.phone);
    dialToStoreBlock = [url] {
        if (url)
            ui::Application::shared().openURL(*url);
    };

    m_starView->setScore(starShare(business.score), false);

    // A reused cell drops the tags of its previous seller.
    insertLabelForStrings(tags(business.label), *m_catagoryView, width - 207);
    setNeedsLayout();
}

void EasyLiveCollectionViewCell::dialBtnClickHandler()
{
    if (dialToStoreBlock)
        dialToStoreBlock();
}

void EasyLiveCollectionViewCell::insertLabelForStrings(
    const std::vector<std::string>& texts, ui::View& view, double maxWidth)
{
    Common::insertLabelForStrings(texts, view, 27, maxWidth, 20, 6, 6, ui::Font::systemFont(13),
        ui::Color::white(220.0 / 255), ui::Color::white(120.0 / 255));
}

void EasyLiveCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto size = contentView()->bounds().size;
    m_storeCoverImg->setFrame(ui::Rect(kCoverX, (size.height - kCoverSide) / 2, kCoverSide, kCoverSide));
    // A 110 high cell gives top = (110 − 90) / 2 = 10: the name sits at 10, the price at 31, the
    // stars at 35, the tags at 51, and the address and distance at 79, ending at 100.
    double top = (size.height - kCoverSide) / 2;
    m_storeName->setFrame(ui::Rect(kTextX, top, m_storeNameWidth, kNameHeight));
    m_vipBtn->setFrame(ui::Rect(kTextX + m_storeNameWidth + 4, top + 3, 28, 15));
    m_starView->setFrame(ui::Rect(kTextX, top + 25, kStarsWidth, kStarsHeight));
    // The price stops 44 short of the right edge, which leaves room for the dial button.
    m_price->setFrame(ui::Rect(kTextX + kStarsWidth + 8, top + 21, size.width - kTextX - kStarsWidth - 8 - kDialSide, 21));
    m_catagoryView->setFrame(ui::Rect(kTextX, top + 41, size.width - 207, 27));
    m_address->setFrame(ui::Rect(kTextX, top + 69, size.width - kTextX - 80, 21));
    m_distance->setFrame(ui::Rect(size.width - 80, top + 69, 70, 21));
    m_dialBtn->setFrame(ui::Rect(size.width - kDialSide - 6, top, kDialSide, kDialSide));
    // A half-point line along the bottom edge, hidden when the caller asks for it to be hidden.
    m_splitLine->setFrame(ui::Rect(0, size.height - 0.5, size.width, 0.5));
}
