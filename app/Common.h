#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutConstraint.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppDelegate;

namespace ui {
class Button;
class View;
}

// Class operations every screen shares; no instances and no state. The operations that need no
// view live in Common.cpp; those that show or lay out views belong in a separate source file.
class Common {
public:
    Common() = delete;

    // Network: true when the last status stored in the sign-in record is 1 (mobile) or 2 (Wi-Fi).
    static bool checkNetworkStatus();

    // Validation.
    // An 11-digit number starting with 1, leading zeros tolerated.
    static bool checkPhoneNumInput(const std::string&);
    // Every character a decimal digit; the empty text passes.
    static bool validateNumber(const std::string&);
    // The text itself, or "" when absent or empty.
    static std::string vaildString(const std::optional<std::string>&);

    // Addresses: the file server's base followed directly by the path; "" for an absent or empty path.
    static std::string setCorrectURL(const std::optional<std::string>& path);
    static std::string setCorrectURLByServer(const std::string& base, const std::optional<std::string>& path);

    // Digests and identifiers.
    // 32 upper-case hex digits of the text's bytes up to the first NUL.
    static std::string MD5With(const std::string&);
    // A new random UUID, upper case, 8-4-4-4-12.
    static std::string getUUIDString();

    // JSON: the top-level list or dictionary of the text. Absent when the text is not valid JSON,
    // and also when its top level is a bare scalar ("1", "\"x\"", "null"), which callers cannot use.
    static std::optional<nlohmann::json> getArrayFromJson(const std::string&);

    // Refusals: the operator's reason in a reply other than the success answer, trimmed, when the reply is
    // words; absent for a missing or blank reply, a bare code ("0", "2"), markup, or a text too long for a toast.
    static std::optional<std::string> refusalReason(const std::optional<std::string>& reply);

    // Order numbers: letter, local "yyMMddHHmmss", the signed-in user's id (nothing when signed out), tail.
    // Main orders end in a random 0 to 9999, sub-orders in the sub number, property bills in "1".
    static std::string createMainOrderNo();
    static std::string createSubOrderNoWithSubNo(int64_t subNo);
    static std::string createPropertyBillOrderNo();

    // ---- Application delegate (AppDelegate.cpp) ----

    // The running app's delegate, or null before it is made.
    static AppDelegate* appDelegate();

    // ---- Sign-in root (CommonSignIn.cpp) ----

    // Replaces the window's root with the sign-in page in a new navigation stack: the WeChat sign-in when
    // "weixin://" can be opened, else the personal centre, whose signed-out view is the phone sign-in.
    // The window is the app delegate's, else the key window.
    static void weiXinLoginOrIphoneLogin();

    // ---- Views (CommonViews.cpp) ----

    // Messages: the shared toast at the bottom (position 1) or "centre" (0, the same place), and a notice
    // alert with the one button "确定" that only closes it.
    static void showBottomToast(const std::string& text);
    static void showCenterToast(const std::string& text);
    // A refused action is said in one way: the bottom toast with the operator's reason (refusalReason), else
    // with the action's own text, such as "删除失败，请稍后重试". The page itself changes nothing.
    static void showRefusedToast(const std::optional<std::string>& reply, const std::string& actionFailed);
    // Titled "温馨提示".
    static void showNoticeAlertView(const std::string& message);
    static void showNoticeAlertView(const std::string& title, const std::string& message);

    // Text measuring: the rectangle the text needs in the font, wrapped within the bounding width.
    static double labelDemandHeightWithText(const std::string& text, const ui::Font& font, ui::Size size);
    static double labelDemandWidthWithText(const std::string& text, const ui::Font& font, ui::Size size);
    static ui::Rect labelDemandRectWithText(const std::string& text, const ui::Font& font, ui::Size size);

    // Sets the constant of every constraint whose first item is the view and whose first attribute is the
    // given one: left, right, top, bottom and leading are looked for in the superview's constraints, the
    // others in the view's own. The holder lays out again.
    static void updateLayout(ui::View& view, ui::LayoutAttribute attribute, double constant);
    // Border, corner radius and clipping of the view's content to its bounds.
    static void setRoundBorder(ui::View& view, double borderWidth, double cornerRadius, const ui::Color& borderColor);

    // One row of bordered tags in the container, which is emptied first. Tags go left to right until one
    // would pass the maximum width; it and all after it are left out.
    static void insertLabelForStrings(const std::vector<std::string>& texts, ui::View& view, double viewHeight,
        double maxWidth, double labelHeight, double labelMargin, double additionalWidth, const ui::Font& font,
        const ui::Color& borderColor, const ui::Color& textColor);
    // The same with buttons, tagged by their text's index; returned in row order.
    static std::vector<std::shared_ptr<ui::Button>> insertButtonForStrings(const std::vector<std::string>& texts,
        ui::View& view, double viewHeight, double maxWidth, double buttonHeight, double buttonMargin,
        double additionalWidth, const ui::Font& font, const ui::Color& borderColor, const ui::Color& textColor);

    // The image at the target width, its aspect ratio kept, at scale 1. Absent (and "scale image fail"
    // logged) when there is nothing to scale or the result would have no pixels.
    static std::optional<ui::Image> imageCompressForWidth(const ui::Image& image, double targetWidth);
};
