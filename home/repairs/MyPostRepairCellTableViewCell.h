#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class MyPostRepair;

namespace ui {
class Button;
class Label;
}

// One post in the resident's list: time, number, state and service type, with the follow-up and cancel
// buttons of the unfinished tab or the follow-up button of the finished one.
class MyPostRepairCellTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "MyPostRepairCellTableViewCell";
    static constexpr double Height = 120;

    explicit MyPostRepairCellTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<MyPostRepairCellTableViewCell> make();

    const char* className() const override { return "MyPostRepairCellTableViewCell"; }

    void loadCellData(const MyPostRepair& post);
    // complateFlag 2 (finished) shows only the finished tab's follow-up button.
    void showButtonsFor(int64_t complateFlag);

    // What each button does, with the button's tag (the post's position in the list).
    std::function<void(int tag)> onTrack;
    std::function<void(int tag)> onDelProgressOfComplatePage;
    std::function<void(int tag)> onCancel;

    std::shared_ptr<ui::Label> dateLabel() const { return m_dateLabel; }
    std::shared_ptr<ui::Label> orderLabel() const { return m_orderLabel; }
    std::shared_ptr<ui::Label> delStatusLabel() const { return m_delStatusLabel; }
    std::shared_ptr<ui::Label> serviceNameLabel() const { return m_serviceNameLabel; }
    std::shared_ptr<ui::Button> dealButton() const { return m_dealButton; }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<ui::Button> delProgressButtonOfComplatePage() const { return m_delProgressButtonOfComplatePage; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> makeButton(const std::string& title, std::function<void(int)> MyPostRepairCellTableViewCell::*action);

    std::shared_ptr<ui::View> m_box;
    std::shared_ptr<ui::Label> m_dateLabel;
    std::shared_ptr<ui::Label> m_orderLabel;
    std::shared_ptr<ui::Label> m_delStatusLabel;
    std::shared_ptr<ui::Label> m_serviceNameLabel;
    std::shared_ptr<ui::Button> m_dealButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_delProgressButtonOfComplatePage;
};
