#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class HouseLookTimeDateDelegate {
public:
    virtual ~HouseLookTimeDateDelegate() = default;
    virtual void selHouseLookTimeDate(const std::string& text) = 0;
};

// "选择日期": the seven weekdays for multiple choice. "确定" hands back "星期" followed by each chosen day's
// character and a space, in the order they were chosen, and closes the page.
class HouseLookTimeDateViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    static const std::array<std::string, 7> date;

    std::string className() const override { return "HouseLookTimeDateViewController"; }

    void setDelegate(std::weak_ptr<HouseLookTimeDateDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void navBarRightItemClick() override;

    // Chooses the row, or drops it when it is chosen already.
    void toggleRow(int row);
    // The text "确定" hands back.
    std::string composedText() const;
    const std::vector<std::string>& selDateArray() const { return m_selDateArray; }
    const std::shared_ptr<ui::TableView>& table() const { return m_table; }

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(date.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::weak_ptr<HouseLookTimeDateDelegate> m_delegate;
    // Positions ("0" to "6") of the chosen days, in the order of choice.
    std::vector<std::string> m_selDateArray;
    std::shared_ptr<ui::TableView> m_table;
};
