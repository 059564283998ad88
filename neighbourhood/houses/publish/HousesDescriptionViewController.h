#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/houses/publish/HousesDescriptionTableViewCell.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class Button;
class Label;
}

// "房屋描述": six free descriptions of a house (building years, condition, daylight, fitting-out, school
// district, advantages), each in a text area that shows an example until the resident types. The page starts
// from the texts the opener gives; "确定" hands all six back, the back arrow nothing.
class HousesDescriptionViewController : public BaseViewController,
                                        public HousesDescriptionTableViewCellDelegate,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    static constexpr size_t kRows { 6 };
    // Each row's label and example text.
    static const std::array<std::pair<const char*, const char*>, kRows> detailDesc;

    std::string className() const override { return "HousesDescriptionViewController"; }

    std::function<void(const std::vector<std::string>&)> selecHouseDescriptBlock;
    // The texts to start from, in row order; missing rows start empty.
    void setDescriptions(const std::vector<std::string>& texts);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    void clickOK();

    const std::vector<std::string>& data() const { return m_data; }
    const std::shared_ptr<ui::TableView>& table() const { return m_table; }
    const std::shared_ptr<ui::Label>& tipsLabel() const { return m_tipsLabel; }
    const std::shared_ptr<ui::Button>& okButton() const { return m_okButton; }

    void textViewCell(HousesDescriptionTableViewCell& cell, const std::string& text) override;

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(kRows); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<HousesDescriptionViewController> self();
    void layoutContent();

    std::vector<std::string> m_data = std::vector<std::string>(kRows);
    double m_contentExtra { 0 };
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Label> m_tipsLabel;
    std::shared_ptr<ui::Button> m_okButton;
};
