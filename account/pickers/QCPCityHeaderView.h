#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The header of a city's section in the project picker: the city's name in grey.
class QCPCityHeaderView : public ui::View {
public:
    static constexpr double Height = 44;

    explicit QCPCityHeaderView(std::string reuseIdentifier);
    // Makes the header with its title label.
    static std::shared_ptr<QCPCityHeaderView> make(const std::string& reuseIdentifier = "CityHeaderView");

    const char* className() const override { return "QCPCityHeaderView"; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<ui::Label> m_titleLabel;
};
