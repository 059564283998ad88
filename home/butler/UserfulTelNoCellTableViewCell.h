/*
 * Declares the phone book row cell. The list makes it through make under ReuseIdentifier and uses
 * Height for every row. The cell does not dial by itself: its owner sets a callback through
 * setDialCallHotLine, and clickCallHotLine runs that callback when the button is tapped.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class ConnectMode;

namespace ui {
class Button;
class Label;
}

// One phone-book entry: its name, number and street address, and a button that dials it.
class UserfulTelNoCellTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "UserfulTelNoCellTableViewCell";
    // The list returns this for every row; the labels fill from 8 down to 72 within it.
    static constexpr double Height = 80;

    explicit UserfulTelNoCellTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<UserfulTelNoCellTableViewCell> make();

    const char* className() const override { return "UserfulTelNoCellTableViewCell"; }

    void loadCellData(const ConnectMode& entry);
    // An empty function turns dialling off; the list does this for rows outside its data.
    void setDialCallHotLine(std::function<void()> dial) { m_dialCallHotLine = std::move(dial); }
    // The dial button's action.
    void clickCallHotLine();

    std::shared_ptr<ui::Label> addressLabel() const { return m_addressLabel; }
    std::shared_ptr<ui::Label> telNoLabel() const { return m_telNoLabel; }
    std::shared_ptr<ui::Label> detailAddressLabel() const { return m_detailAddressLabel; }
    std::shared_ptr<ui::Button> dialButton() const { return m_dialButton; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_addressLabel;
    std::shared_ptr<ui::Label> m_telNoLabel;
    std::shared_ptr<ui::Label> m_detailAddressLabel;
    std::shared_ptr<ui::Button> m_dialButton;
    std::shared_ptr<ui::View> m_bottomLine;
    // Empty until set; clickCallHotLine checks it before calling.
    std::function<void()> m_dialCallHotLine;
};
