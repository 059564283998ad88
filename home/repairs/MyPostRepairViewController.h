#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "home/repairs/MyPostRepair.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// "我的报事": the resident's repair and complaint posts in two tabs, unfinished and finished. A post opens its
// detail; its follow-up button its handling steps; an unfinished one can be cancelled. The page loads a tab when
// it opens, on a tab tap and after a cancel, and again when it comes back on screen after a post was sent.
class MyPostRepairViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr int CancelAlertTag = 400;
    static constexpr double TabHeight = 40;

    std::string className() const override { return "MyPostRepairViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // What the back arrow does, set before the push: 0 goes back one page, 1 back to the root of the stack,
    // any other value nothing.
    void setLeftOp(int leftOp) { m_leftOp = leftOp; }
    int leftOp() const { return m_leftOp; }
    void navBarLeftItemBackBtnClick() override;

    // Loads a tab: "1" unfinished, "2" finished.
    void getDataFromServer(const std::string& orderType);
    void unselectButtonClick();
    void selectButtonClick();
    void toDetail(int tag);
    void toDelProgressOfComplatePage(int tag);
    void toCancel(int tag);

    const std::vector<std::shared_ptr<MyPostRepair>>& myPostRepairArrayData() const { return m_posts; }
    int64_t complateFlag() const { return m_complateFlag; }
    const std::string& orderId() const { return m_orderId; }
    std::shared_ptr<ui::TableView> myPostWorkTable() const { return m_table; }
    std::shared_ptr<ui::Button> unComplateButton() const { return m_unComplateButton; }
    std::shared_ptr<ui::Button> complateButton() const { return m_complateButton; }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    std::shared_ptr<MyPostRepairViewController> self();
    std::shared_ptr<ui::Button> makeTab(const std::string& title, void (MyPostRepairViewController::*action)());
    void selectTab(int64_t flag);
    std::shared_ptr<MyPostRepair> postAt(int index) const;
    void openFollowUp(int tag);
    void sendCancel();

    int m_leftOp { 0 };
    std::vector<std::shared_ptr<MyPostRepair>> m_posts;
    // The tab ("1" or "2") the posts held belong to; empty before any came.
    std::string m_postsType;
    int64_t m_complateFlag { 1 };
    std::string m_orderId;
    // A cancel request is under way.
    bool m_cancelling { false };
    uint64_t m_loadGeneration { 0 };
    // A post sent while the page was away (from the home tab, say): the shown tab is loaded again on return.
    ChangeWatch m_repairChanges { Changes::Kind::Repairs };
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Button> m_unComplateButton;
    std::shared_ptr<ui::Button> m_complateButton;
};
