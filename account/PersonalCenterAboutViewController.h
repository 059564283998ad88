#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
class TableView;
class View;
}

namespace web {
class WebView;
}

// "关于我们": the app's version, the suggestion form, the update check and a call to the customer-service
// hotline. The table has no rows of its own; it carries the header with the version and the footer with
// the buttons.
class PersonalCenterAboutViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterAboutViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void toSuggest();
    void toUpdate();
    void toTel();

    // The customer-service hotline, setting "customer_service_hotline".
    static std::string hotline();

    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::View> tableHead() const { return m_tableHead; }
    std::shared_ptr<ui::View> tableFooter() const { return m_tableFooter; }
    std::shared_ptr<ui::Label> versionLabel() const { return m_versionLabel; }
    // Made by the first call; never shown.
    std::shared_ptr<web::WebView> telwebView() const { return m_telwebView; }

private:
    void buildHead();
    void buildFooter();

    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::ImageView> m_bgImg;
    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<web::WebView> m_telwebView;
};
