#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The project picker's row for a search that found nothing: a request to tell us the project, and
// "我要提交" at the right. Tapping the row opens the suggestion page.
class QCPSearchHintCell : public ui::TableViewCell {
public:
    static constexpr double Height = 50;

    explicit QCPSearchHintCell(std::string reuseIdentifier);
    static std::shared_ptr<QCPSearchHintCell> make(const std::string& reuseIdentifier = "CityHintCell");

    const char* className() const override { return "QCPSearchHintCell"; }

    std::shared_ptr<ui::Label> hintLabel() const { return m_hintLabel; }
    std::shared_ptr<ui::Label> submitLabel() const { return m_submitLabel; }

    // 11 points on a 750 × 1334 pixel screen (375 × 667 points), 9 on any other.
    static double fontSize();

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_hintLabel;
    std::shared_ptr<ui::Label> m_submitLabel;
};
