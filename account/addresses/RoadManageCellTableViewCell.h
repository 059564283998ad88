#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class RoadData;

namespace ui {
class Button;
class Label;
}

// A row of the address book: the project, the address, the contact, the authentication state of a house
// and, in manage mode, the default button at the right end.
class RoadManageCellTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "RoadManageCellTableViewCell";
    static constexpr double Height = 88;
    static constexpr double DefaultButtonWidth = 72;

    explicit RoadManageCellTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<RoadManageCellTableViewCell> make(const std::string& reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "RoadManageCellTableViewCell"; }

    // Fills the row; isModify shows the default button.
    void loadCellData(const RoadData& data, bool isModify);

    std::shared_ptr<ui::Label> neighborhoodNameLable() const { return m_neighborhoodNameLable; }
    std::shared_ptr<ui::Label> neighborhoodAddressLable() const { return m_neighborhoodAddressLable; }
    std::shared_ptr<ui::Label> contactLabel() const { return m_contactLabel; }
    std::shared_ptr<ui::Label> authenticationLabel() const { return m_authenticationLabel; }
    std::shared_ptr<ui::Button> myButton() const { return m_myButton; }
    // The width the default button is given; 0 while it is hidden.
    double setDefaultBtnWidth() const { return m_setDefaultBtnWidth; }

    void layoutSubviews() override;

private:
    void showDefaultLook();
    void showSetDefaultLook();
    void showPlainLook();

    std::shared_ptr<ui::Label> m_neighborhoodNameLable;
    std::shared_ptr<ui::Label> m_neighborhoodAddressLable;
    std::shared_ptr<ui::Label> m_contactLabel;
    std::shared_ptr<ui::Label> m_authenticationLabel;
    std::shared_ptr<ui::Button> m_myButton;
    double m_setDefaultBtnWidth { DefaultButtonWidth };
};
