#pragma once

#include "access/visitors/visitorsModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
}

// "访客详情": one visitor pass as the list gave it, with its QR picture; a tap on the picture shows it full
// screen. It fetches nothing.
class VisitorDetailViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    std::string className() const override { return "VisitorDetailViewController"; }

    void viewDidLoad() override;

    const visitorsModel& model() const { return m_model; }
    void setModel(visitorsModel model) { m_model = std::move(model); }

    void magnifyImage();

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
