#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
class TextField;
class TextFieldDelegate;
class View;
}

// A row of the visitor pass form: a title and either an input field or a hint with an arrow.
class VisitorPassportViewControllerTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier { "VisitorPassportViewControllerTableViewCell" };
    static constexpr double Height { 50 };

    explicit VisitorPassportViewControllerTableViewCell(std::string reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "VisitorPassportViewControllerTableViewCell"; }

    // One text: an input row titled by it. Two: the title and the hint shown until a choice is made.
    // Nothing changes for an empty list.
    void loadCellData(const std::vector<std::string>& texts, std::weak_ptr<ui::TextFieldDelegate> delegate);
    // Shows a chosen value instead of the hint.
    void setContextText(const std::string& text);
    std::string getInputText() const;

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> text() const { return m_text; }
    std::shared_ptr<ui::TextField> input() const { return m_input; }
    std::shared_ptr<ui::ImageView> rightImg() const { return m_rightImg; }
    std::shared_ptr<ui::View> vCellLine() const { return m_vCellLine; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::TextField> m_input;
    std::shared_ptr<ui::ImageView> m_rightImg;
    std::shared_ptr<ui::View> m_vCellLine;
};
