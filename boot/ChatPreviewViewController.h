#pragma once

#include "app/BaseViewController.h"
#include "home/service/ChartCellFrame.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class KeyBordVIew;

// Shows the conversation views, which no page of the app puts on screen: a few messages in their bubbles
// over the input bar, so that a person can look at them in the demo.
class ChatPreviewViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr double kInputBarHeight { 44 };

    std::string className() const override { return "ChatPreviewViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::vector<ChartCellFrame>& frames() const { return m_frames; }

    int numberOfRowsInSection(ui::TableView&, int section) override { return static_cast<int>(m_frames.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::vector<ChartCellFrame> m_frames;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<KeyBordVIew> m_inputBar;
};
