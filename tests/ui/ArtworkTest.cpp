#include "platform/ui/Image.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

using namespace ui;

namespace {

// The pictures that the screens ask for by name, at the size in points they are laid out for. The build
// renders them from resources/svg into the resources folder beside the test executable.
struct Picture {
    const char* name;
    Size points;
};

const Picture screenPictures[] = {
    // Start-up guide, full screen; JPEG files count one pixel to the point.
    { "Guide-1.jpg", { 375, 667 } },
    { "Guide-2.jpg", { 375, 667 } },
    { "Guide-3.jpg", { 375, 667 } },
    { "Guide-4.jpg", { 375, 667 } },
    // Tab shell.
    { "TabBarHome", { 25, 25 } },
    { "TabBarHomeSel", { 25, 25 } },
    { "TabBarHouseKeepNor", { 25, 25 } },
    { "TabBarHouseKeepPre", { 25, 25 } },
    { "TabBarOpenDoorNor", { 25, 25 } },
    { "TabBarOpenDoorPre", { 25, 25 } },
    { "TabBarDoorToDoorNor", { 25, 25 } },
    { "TabBarDoorToDoorPre", { 25, 25 } },
    { "TabBarMe", { 25, 25 } },
    { "TabBarMeSel", { 25, 25 } },
    // Base screen: bar backgrounds, back arrow, keyboard accessory.
    { "NavBgImg", { 375, 64 } },
    { "NavNormalBgImg", { 375, 64 } },
    { "BackNorImg", { 44, 44 } },
    { "BackPreImg", { 44, 44 } },
    { "MsgKeyboardNorImg", { 44, 44 } },
    { "MsgKeyboardPreImg", { 44, 44 } },
    // Generic views.
    { "DefaultImg", { 100, 100 } },
    { "123.jpg", { 300, 320 } },
    { "BackgroundStar", { 100, 18 } },
    { "ForegroundStar", { 100, 18 } },
    { "PlusIconNor", { 70, 70 } },
    { "HousesServicesAddInfoNor", { 60, 44 } },
    { "HousesServicesAddInfoPre", { 60, 44 } },
    // Sign-in pages.
    { "checkBoxNO", { 18, 18 } },
    { "checkBoxOK", { 18, 18 } },
    { "weiXincheckBoxNO@2x", { 18, 18 } },
    { "weiXincheckBoxOK@2x", { 18, 18 } },
    // Personal centre and profile.
    { "head", { 80, 80 } },
    { "MyShoppingCart", { 22, 22 } },
    { "CommodityOrder", { 22, 22 } },
    { "ServiceOrder", { 22, 22 } },
    { "ExpressOrderIcon", { 22, 22 } },
    { "MyPropertyBill", { 22, 22 } },
    { "MyCoupon", { 22, 22 } },
    { "MyFlea", { 22, 22 } },
    { "MyFavorite", { 22, 22 } },
    { "about", { 22, 22 } },
    { "TelBind", { 22, 22 } },
    { "BaseInfoIcon", { 22, 22 } },
    { "ModPwdIcon", { 22, 22 } },
    { "IntegralIcon", { 22, 22 } },
    { "AddressIcon", { 22, 22 } },
    // Project picker and address book.
    { "localviewImg.png", { 16, 16 } },
    { "refreshImg", { 20, 20 } },
    { "warnImg.png", { 40, 40 } },
    { "AddressRoadUnselect", { 70, 26 } },
    { "AddressRoadSelected", { 70, 26 } },
    // Home page.
    { "NavLogoImg", { 44, 44 } },
    { "WhiteDownArrowImg", { 12, 8 } },
    { "VisitorAccessNor", { 50, 50 } },
    // Visitor pass form.
    { "GreyRightArrowImg", { 8, 14 } },
    { "PostItRepairNorImg", { 50, 50 } },
    { "PropertyBillNorImg", { 50, 50 } },
    { "ConvenientPhoneNor", { 50, 50 } },
    { "AdSlideDefaultImg", { 375, 150 } },
    { "BusinessDefaultImg", { 90, 90 } },
    { "LimitBuyBgNor", { 94, 111 } },
    { "LimitBuyBgPre", { 94, 111 } },
    { "SpeakerImg", { 20, 20 } },
    { "NearbySellerImg", { 20, 20 } },
    { "DialStoreImg", { 26, 26 } },
    { "BenefitMallImg", { 90, 90 } },
    { "BenefitGoodsImg", { 60, 60 } },
    { "BenefitFleaImg", { 40, 40 } },
    // Butler hub and notices.
    { "PostItRepairPreImg", { 50, 50 } },
    { "PropertyBillPreImg", { 50, 50 } },
    { "VisitorAccessPre", { 50, 50 } },
    { "ConvenientPhonePre", { 50, 50 } },
    { "MyProperty", { 50, 50 } },
    { "MyPropertyPre", { 50, 50 } },
    { "MyQuestion", { 50, 50 } },
    { "MyQuestionPre", { 50, 50 } },
    { "HouseKeepSildeDefaultImg", { 375, 150 } },
    { "WaresDetailDefaultImg", { 375, 150 } },
    { "propertyBg", { 36, 36 } },
    { "systemBg", { 36, 36 } },
    { "newsReadImg", { 10, 10 } },
    { "noNoticeImg", { 200, 180 } },
    { "MessageAllReadImg", { 100, 30 } },
    // The pay-method rows and the more-services grid.
    { "AlipayPayImg", { 32, 32 } },
    { "WechatPayImg", { 32, 32 } },
    { "HouseRepairMoreImg", { 44, 44 } },
    { "PipeCleanMoreImg", { 44, 44 } },
    { "WaterElectricRepairMoreImg", { 44, 44 } },
    { "HardWareFittingImg", { 44, 44 } },
    { "MoreImg", { 44, 44 } },
    // Customer-service centre and its chat.
    { "CustomServicePraise", { 50, 50 } },
    { "CustomServiceMail", { 50, 50 } },
    { "CustomServiceNews", { 50, 50 } },
    { "CustomServiceTip", { 50, 50 } },
    { "CustomServiceGovermentNews", { 50, 50 } },
    { "CustomServiceKey", { 50, 50 } },
    { "CustomServiceExpress", { 50, 50 } },
    { "CustomServiceNego", { 50, 50 } },
    { "CustomServiceHeadBg", { 375, 208 } },
    { "ArrowDownImg", { 12, 12 } },
    { "ArrowUpImg", { 12, 12 } },
    { "MsgServiceDlgBgImg", { 60, 40 } },
    { "MsgSelfDlgBgImg", { 60, 40 } },
    { "Img_Message_FromBg", { 60, 40 } },
    { "toolbar_bottom_bar.png", { 375, 44 } },
    { "chat_bottom_voice_nor.png", { 33, 33 } },
    { "chat_bottom_voice_press.png", { 33, 33 } },
    { "chat_bottom_keyboard_nor.png", { 33, 33 } },
    { "chat_bottom_keyboard_press.png", { 33, 33 } },
    { "chat_bottom_smile_nor.png", { 33, 33 } },
    { "chat_bottom_smile_press.png", { 33, 33 } },
    { "chat_bottom_up_nor.png", { 33, 33 } },
    { "chat_bottom_up_press.png", { 33, 33 } },
    // Property bills, questionnaires, building choice.
    { "ArrowRightImg", { 15, 15 } },
    { "HistoryNorImg", { 44, 44 } },
    { "HistoryPreImg", { 44, 44 } },
    { "CheckBoxSelImg", { 20, 20 } },
    { "QuestionSurveyDetaiTop", { 375, 40 } },
    { "QuestionSurveyDetaiCell", { 375, 35 } },
    { "QuestionSurveyDetaiBottom", { 375, 20 } },
    // Mall, cart and order forms.
    { "CategoryIcon", { 20, 20 } },
    { "PhoneIcon", { 30, 30 } },
    { "StoreGoodsImg", { 105, 105 } },
    { "bottomDottedLine", { 100, 1 } },
    { "ShopCartWaresDefaultImg", { 70, 70 } },
    { "address", { 20, 20 } },
    { "MyOrderDetailTime", { 20, 20 } },
    { "MoneyIcon", { 20, 20 } },
    { "CouponIcon", { 20, 20 } },
    // Orders and coupons.
    { "MyCouponListHead", { 375, 30 } },
    { "MyOrderFooter", { 375, 5 } },
    { "MyCouponListMid", { 355, 44 } },
    { "MyCouponListButtom", { 355, 44 } },
    // Neighbourhood: filter bar, house agency, map, seller reviews.
    { "DownArrowNor", { 12, 8 } },
    { "HouseServiceHeaderImg", { 375, 150 } },
    { "HouseServiceHouseRent", { 22, 22 } },
    { "HouseServiceHouseSell", { 22, 22 } },
    { "HouseServiceHouseDispatch", { 22, 22 } },
    { "MapPinImg", { 32, 32 } },
    { "ShopEvaluateEditNor", { 44, 44 } },
    { "ShopEvaluateEditPre", { 44, 44 } },
};

struct Rgb {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
};

// The commonest fully opaque colour: the body of a drawing, without its soft edges and small details.
Rgb dominantColour(const Image& image)
{
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : image.pixels()) {
        if ((pixel >> 24) == 0xFF)
            ++counts[pixel];
    }
    if (counts.empty())
        return { -1, -1, -1 };
    auto commonest
        = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    return { double((commonest >> 16) & 0xFF), double((commonest >> 8) & 0xFF), double(commonest & 0xFF) };
}

bool near(const Rgb& colour, const Rgb& expected, double tolerance)
{
    return std::abs(colour.red - expected.red) <= tolerance && std::abs(colour.green - expected.green) <= tolerance
        && std::abs(colour.blue - expected.blue) <= tolerance;
}

bool isGrey(const Rgb& colour)
{
    return colour.red >= 0 && std::abs(colour.red - colour.green) < 8 && std::abs(colour.green - colour.blue) < 8;
}

const Rgb accent { 245, 164, 37 };

class Artwork : public ::testing::Test {
protected:
    // No directory given and no setting: named() looks in "resources" beside the executable, as the app does.
    void SetUp() override { Image::setResourceDirectory({}); }

    testsupport::TestHome m_home;
};

}

TEST_F(Artwork, EveryPictureTheScreensNameIsThereAtItsSize)
{
    for (auto& picture : screenPictures) {
        Image image = Image::named(picture.name);
        ASSERT_FALSE(image.isEmpty()) << picture.name << " not found in " << Image::resourceDirectory();
        EXPECT_EQ(image.size(), picture.points) << picture.name;
        bool drawn = false;
        for (uint32_t pixel : image.pixels())
            drawn = drawn || (pixel >> 24) != 0;
        EXPECT_TRUE(drawn) << picture.name << " is blank";
    }
}

TEST_F(Artwork, PngPicturesHaveTwoPixelsToThePoint)
{
    // A 1x rendering would show the right size in points but blurred; JPEG files are read at one to one.
    for (auto& picture : screenPictures) {
        std::string name = picture.name;
        if (name.ends_with(".jpg"))
            continue;
        EXPECT_EQ(Image::named(name).scale(), 2) << name;
    }
}

TEST_F(Artwork, SelectedTabPicturesAreInTheAccentAndNormalOnesGrey)
{
    // The tab bar draws a selected picture with its own colours beside a title in the accent colour.
    const std::pair<const char*, const char*> tabs[] = {
        { "TabBarHome", "TabBarHomeSel" },
        { "TabBarHouseKeepNor", "TabBarHouseKeepPre" },
        { "TabBarOpenDoorNor", "TabBarOpenDoorPre" },
        { "TabBarDoorToDoorNor", "TabBarDoorToDoorPre" },
        { "TabBarMe", "TabBarMeSel" },
    };
    for (auto& [normal, selected] : tabs) {
        EXPECT_TRUE(isGrey(dominantColour(Image::named(normal)))) << normal;
        EXPECT_TRUE(near(dominantColour(Image::named(selected)), accent, 20)) << selected;
    }
}

TEST_F(Artwork, BarTitlesStayLegibleOnTheirBackgrounds)
{
    // The base screen sets a white title on "NavBgImg" and a grey (85) one on any other bar background.
    EXPECT_TRUE(near(dominantColour(Image::named("NavBgImg")), accent, 20));
    Rgb light = dominantColour(Image::named("NavNormalBgImg"));
    EXPECT_GT(light.red + light.green + light.blue, 3 * 235.0);
}

TEST_F(Artwork, PressedAndSelectedStatesLookDifferent)
{
    const std::pair<const char*, const char*> states[] = {
        { "BackNorImg", "BackPreImg" },
        { "MsgKeyboardNorImg", "MsgKeyboardPreImg" },
        { "checkBoxNO", "checkBoxOK" },
        { "weiXincheckBoxNO@2x", "weiXincheckBoxOK@2x" },
        { "AddressRoadUnselect", "AddressRoadSelected" },
        { "BackgroundStar", "ForegroundStar" },
        { "HistoryNorImg", "HistoryPreImg" },
        { "ShopEvaluateEditNor", "ShopEvaluateEditPre" },
        { "MsgServiceDlgBgImg", "Img_Message_FromBg" },
        { "chat_bottom_voice_nor.png", "chat_bottom_voice_press.png" },
        { "chat_bottom_keyboard_nor.png", "chat_bottom_keyboard_press.png" },
        { "chat_bottom_smile_nor.png", "chat_bottom_smile_press.png" },
        { "chat_bottom_up_nor.png", "chat_bottom_up_press.png" },
        { "MyCouponListMid", "MyCouponListButtom" },
    };
    for (auto& [plain, marked] : states)
        EXPECT_NE(Image::named(plain).pixels(), Image::named(marked).pixels()) << plain << " / " << marked;
}

TEST_F(Artwork, TheCouponCardFillsItsFrameAndItsRoundCornersAreClear)
{
    // The card lies on the dimmed home page; square white corners would show around its rounded ones.
    Image card = Image::named("cashcoupona_bg.jpg");
    ASSERT_FALSE(card.isEmpty());
    EXPECT_EQ(card.size(), (Size { 250, 300 })) << "drawn at its frame's size, so it is not stretched";
    auto alphaAt = [&card](double x, double y) {
        auto width = static_cast<size_t>(std::lround(card.size().width * card.scale()));
        auto column = static_cast<size_t>(x * card.scale());
        auto row = static_cast<size_t>(y * card.scale());
        return card.pixels()[row * width + column] >> 24;
    };
    for (auto [x, y] : { std::pair { 0.5, 0.5 }, { 249.5, 0.5 }, { 0.5, 299.5 }, { 249.5, 299.5 } })
        EXPECT_EQ(alphaAt(x, y), 0u) << "corner " << x << ", " << y;
    EXPECT_EQ(alphaAt(125, 150), 255u);
}

TEST_F(Artwork, TheQuestionCardLeavesRoomAroundTheTitle)
{
    // The question's title is laid at (10, 10, width - 20, 20) over the card's top; the card's edge and its
    // orange strip lie outside that frame, so the title touches neither.
    Image top = Image::named("QuestionSurveyDetaiTop");
    ASSERT_FALSE(top.isEmpty());
    auto colourAt = [&top](double x, double y) {
        auto width = static_cast<size_t>(std::lround(top.size().width * top.scale()));
        auto pixel = top.pixels()[static_cast<size_t>(y * top.scale()) * width + static_cast<size_t>(x * top.scale())];
        return Rgb { static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
            static_cast<double>(pixel & 0xFF) };
    };
    const Rgb white { 255, 255, 255 };
    for (auto [x, y] : { std::pair { 6.0, 20.0 }, { 10.5, 10.5 }, { 187.0, 9.0 }, { 364.5, 10.5 }, { 369.0, 29.5 } })
        EXPECT_TRUE(near(colourAt(x, y), white, 3)) << x << ", " << y << " is not on the white card";
}
