#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;
class ScrollView;
class TextField;

// The box that alerts and action sheets show: title, message, text fields and the buttons, laid out as
// the platform does. An alert is a centred box 270 points wide, its buttons side by side when there are
// two (the cancel one on the left) and stacked otherwise with the cancel one at the bottom. An action
// sheet runs along the bottom of its container with the cancel button apart below the others; when its
// buttons do not all fit, the others scroll in a list under the title while the cancel button stays put.
// Buttons are reported by their index in the order given, whatever their place on screen.
class DialogBox : public View {
public:
    enum class Style { Alert, ActionSheet };
    enum class ButtonKind { Default, Cancel, Destructive };
    struct ButtonSpec {
        std::string title;
        ButtonKind kind { ButtonKind::Default };
        bool enabled { true };
    };

    static constexpr double alertWidth = 270;

    explicit DialogBox(Style style);

    const char* className() const override { return "DialogBox"; }

    std::function<void(int index)> onButton;

    void setTitle(const std::string& title);
    void setMessage(const std::string& message);
    void setButtons(std::vector<ButtonSpec> buttons);
    void setTextFields(std::vector<std::shared_ptr<TextField>> fields);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }
    // The button for an index, or null.
    std::shared_ptr<Button> buttonAt(int index) const;
    // The scrolling list that holds an action sheet's buttons other than the cancel one; null for an alert.
    std::shared_ptr<ScrollView> sheetList() const { return m_sheetList; }

    Style style() const { return m_style; }
    // The buttons the keyboard answers with (-1 for none). Esc presses the enabled button that says it
    // cancels ("取消" or "Cancel") wherever it stands, else the enabled cancel button, or the only button of a
    // dialog that has one: an alert may put its confirming button in the cancel position, and Esc must never
    // confirm. Return presses an alert's default button, the first enabled one that is neither the cancel
    // nor a destructive one nor one that says it cancels, else its enabled cancel button.
    int defaultButtonIndex() const;
    int cancelButtonIndex() const;
    // Presses the button as a tap would; false when there is no such enabled button.
    bool pressButton(int index);

    // Sizes and places the box within a container of the given size.
    void layoutInContainer(Size container);

    void draw(GraphicsContext&) override;

private:
    void layoutAlert(Size container);
    void layoutSheet(Size container);
    // Places the title and the message from y down; returns the y below them.
    double layoutText(double y, double textWidth);
    // The order buttons appear on screen, top to bottom (or left to right).
    std::vector<int> visualOrder() const;

    Style m_style;
    std::string m_title;
    std::string m_message;
    std::vector<ButtonSpec> m_specs;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::vector<std::shared_ptr<TextField>> m_fields;
    std::shared_ptr<ScrollView> m_sheetList;
    std::vector<std::shared_ptr<View>> m_listSeparators; // hairlines between the list's buttons
    Rect m_titleRect;
    Rect m_messageRect;
    std::vector<Rect> m_panels; // white rounded areas
    std::vector<std::pair<Point, Point>> m_separators;
};

}
