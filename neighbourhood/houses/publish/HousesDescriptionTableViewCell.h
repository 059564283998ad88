#pragma once

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class TableView;
}

class HousesDescriptionTableViewCell;

class HousesDescriptionTableViewCellDelegate {
public:
    virtual ~HousesDescriptionTableViewCellDelegate() = default;
    virtual void textViewCell(HousesDescriptionTableViewCell& cell, const std::string& text) = 0;
};

// One description of a house: its label above a text area that grows with its text. While the resident types,
// the area keeps its box and scrolls; the row grows once the typing is over. Until the resident types, the
// area shows the example; beginning to edit clears the example, never a text the resident typed.
class HousesDescriptionTableViewCell : public ui::TableViewCell, public ui::TextViewDelegate {
public:
    static constexpr const char* ReuseIdentifier = "HousesDescriptionTableViewCell";
    static constexpr double textMinHeight() { return 34; }
    static constexpr double textHeightOrgin() { return 48; }
    static constexpr double textMaginButtom() { return 4; }
    static constexpr double textXOrgin() { return 12; }
    static double textWidth();
    // The height of a text in the area's font at the area's width: 34 at least, 2000 at most.
    static double getInputHeight(const std::string& text);
    static double getCellHeight(double textHeight) { return textHeightOrgin() + textHeight + textMaginButtom(); }
    static double getCellHeightByString(const std::string& text) { return getCellHeight(getInputHeight(text)); }

    static std::shared_ptr<HousesDescriptionTableViewCell> make();

    const char* className() const override { return "HousesDescriptionTableViewCell"; }

    // The label, the text typed so far and the example shown while nothing is typed.
    void setTitleText(const std::string& title, const std::string& typed, const std::string& example);
    const std::string& placeholder() const { return m_placeholder; }
    bool showsExample() const { return m_showsExample; }
    double getCellHeight() const;
    // The nearest table up the chain of superviews.
    ui::TableView* tableView() const;

    void setDelegate(std::weak_ptr<HousesDescriptionTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& detail() const { return m_detail; }

    void textViewDidBeginEditing(ui::TextView&) override;
    void textViewDidChange(ui::TextView&) override;
    void textViewDidEndEditing(ui::TextView&) override;

private:
    HousesDescriptionTableViewCell();
    void sizeToText();

    std::string m_placeholder;
    bool m_showsExample { false };
    std::weak_ptr<HousesDescriptionTableViewCellDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_detail;
};
