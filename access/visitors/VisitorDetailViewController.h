#pragma once

#include "access/visitors/visitorsModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
}

// "访客详情": one visitor pass as the list gave it, with its QR picture; a tap on the picture shows it full
// screen. "发送给好友" offers the pass as the invitation page does: to a WeChat chat (when WeChat is on the
// phone) or to the photo album. It fetches nothing.
class VisitorDetailViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::ActionSheetDelegate {
public:
    std::string className() const override { return "VisitorDetailViewController"; }

    void viewDidLoad() override;

    const visitorsModel& model() const { return m_model; }
    void setModel(visitorsModel model) { m_model = std::move(model); }

    void magnifyImage();
    void sendToFriend();

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    int numberOfRowsInSection(ui::TableView&, int section) override { return 6; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::ImageView> qrView() const { return m_qrView; }
    std::shared_ptr<ui::Button> sendButton() const { return m_sendButton; }

private:
    visitorsModel m_model;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::ImageView> m_qrView;
    std::shared_ptr<ui::View> m_footer;
    std::shared_ptr<ui::Button> m_sendButton;
};
