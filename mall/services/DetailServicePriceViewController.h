/*
 * Declares the price page. The text lives in m_priceDesc, and the label and footer are made only
 * in viewDidLoad, so their accessors return null before the view loads.
 */
#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class TableView;
class View;
}

// "价格介绍": the price description of a home service, as its detail page hands it over.
class DetailServicePriceViewController : public BaseViewController {
public:
    std::string className() const override { return "DetailServicePriceViewController"; }

    void viewDidLoad() override;

    const std::string& priceDesc() const { return m_priceDesc; }
    // A text set after the view has loaded does not reach the label built from the earlier text.
    void setPriceDesc(std::string priceDesc) { m_priceDesc = std::move(priceDesc); }

    std::shared_ptr<ui::Label> priceDetail() const { return m_priceDetail; }
    std::shared_ptr<ui::View> footerView() const { return m_footerView; }

private:
    std::string m_priceDesc;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::Label> m_priceDetail;
};
