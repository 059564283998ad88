/*
 * Builds the price page once, in viewDidLoad: a clear table as tall as the screen less 64, a
 * 10-point blank header, and a white footer with a multi-line label sized to m_priceDesc. The text
 * is read only here, so it has to be set before the view loads.
 */
#include "mall/services/DetailServicePriceViewController.h"

#include "app/Common.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

void DetailServicePriceViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("价格介绍");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    double width = screen.width;
    m_tableView = ui::make<ui::TableView>(ui::Rect(0, 0, width, screen.height - 64));
    m_tableView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_tableView);

    // Measures the text at the screen width less 20, with a 10000 height cap so that only the text
    // limits its height.
    auto size = Common::labelDemandRectWithText(m_priceDesc, ui::Font::systemFont(15), ui::Size { width - 20, 10000 }).size;
    m_priceDetail = ui::make<ui::Label>(ui::Rect(10, 10, size.width, size.height));
    m_priceDetail->setFont(ui::Font::systemFont(15));
    m_priceDetail->setNumberOfLines(0);
    m_priceDetail->setText(m_priceDesc);
    // The footer is at least 41 high: a measured height of 21 or less gives 41, and 100 gives 120,
    // 10 points around the label.
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, size.height <= 21 ? 41 : size.height + 20));
    m_footerView->setBackgroundColor(ui::Color::whiteColor());
    m_footerView->addSubview(m_priceDetail);
    m_tableView->setTableFooterView(m_footerView);
    m_tableView->setTableHeaderView(ui::make<ui::View>(ui::Rect(0, 0, width, 10)));
    m_tableView->reloadData();
}
