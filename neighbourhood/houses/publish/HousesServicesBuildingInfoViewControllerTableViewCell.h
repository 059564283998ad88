#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
class View;
}

class HousesServicesBuildingInfoViewControllerTableViewCell;

class HousesServicesBuildingInfoViewControllerTableViewCellDelegate {
public:
    virtual ~HousesServicesBuildingInfoViewControllerTableViewCellDelegate() = default;
    virtual void textFiledShouldEditEnd(HousesServicesBuildingInfoViewControllerTableViewCell& cell, const std::string& inputText) = 0;
};

// A row of the house form, described by a short list of texts: a label with an optional value (a text row),
// the label, "1", a unit and an optional value (a text row with its unit), or the label, "0", a placeholder
// and an optional value (a choice row with an arrow). A text row tells its delegate the text when its field
// ends editing.
class HousesServicesBuildingInfoViewControllerTableViewCell : public ui::TableViewCell, public ui::TextFieldDelegate {
public:
    static constexpr const char* ReuseIdentifier = "HousesServicesBuildingInfoViewControllerTableViewCell";
    static constexpr double kHeight { 44 };

    static std::shared_ptr<HousesServicesBuildingInfoViewControllerTableViewCell> make();

    const char* className() const override { return "HousesServicesBuildingInfoViewControllerTableViewCell"; }

    void loadCellData(const std::vector<std::string>& row);
    std::string getInputText() const;
    void setTextContext(const std::string& text);
    // The last row of its section: the full-width line instead of the inset separator.
    void isBottom();

    void setDelegate(std::weak_ptr<HousesServicesBuildingInfoViewControllerTableViewCellDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    // The row the cell shows, set when it is configured; the form stores the typed text there.
    ui::IndexPath indexPath;

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::TextField>& inPutText() const { return m_inPutText; }
    const std::shared_ptr<ui::Label>& text() const { return m_text; }
    const std::shared_ptr<ui::Label>& unit() const { return m_unit; }
    const std::shared_ptr<ui::Label>& rightImg() const { return m_rightImg; }

    void textFieldDidEndEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    void layoutSubviews() override;

private:
    HousesServicesBuildingInfoViewControllerTableViewCell();

    std::weak_ptr<HousesServicesBuildingInfoViewControllerTableViewCellDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_title, m_text, m_unit, m_rightImg;
    std::shared_ptr<ui::TextField> m_inPutText;
    std::shared_ptr<ui::View> m_bottomImg, m_bottomImg1;
};
