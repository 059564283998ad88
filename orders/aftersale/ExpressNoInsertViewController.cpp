/*
 * Builds the waybill form: a rounded white box with a courier row, which opens an action sheet of
 * Couriers when tapped, and a number row with a text field. Picking a courier writes it into
 * m_expressCpTextLabel in place of CourierHint. The right item 提交 reads both rows, turns the hint
 * into an empty courier name, requires a number and passes an ExpressTypeModel to the handback.
 */
#include "orders/aftersale/ExpressNoInsertViewController.h"

#include "app/Common.h"
#include "checkout/order/ExpressTypeModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <algorithm>

// The same list fills the action sheet and decides which picked titles are accepted.
const std::array<const char*, 6> ExpressNoInsertViewController::Couriers { "圆通快递", "申通快递", "韵达快递",
    "顺丰快递", "中国邮政", "其他快递" };

namespace {

constexpr double kRowHeight = 44;
const ui::Color kText = ui::Color::rgb255(57, 57, 57);

}

std::shared_ptr<ExpressNoInsertViewController> ExpressNoInsertViewController::self()
{
    return std::static_pointer_cast<ExpressNoInsertViewController>(shared_from_this());
}

void ExpressNoInsertViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    double width = ui::Window::screenSize().width;
    // The box holds two rows of kRowHeight, courier on top and waybill number below, inset 10pt
    // from the screen edges.
    m_bgView = ui::make<ui::View>(ui::Rect(10, 15, width - 20, 2 * kRowHeight));
    m_bgView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_bgView, 0.5, 3, ui::Color::rgb255(210, 210, 210));

    auto courierCaption = ui::make<ui::Label>(ui::Rect(10, 0, 80, kRowHeight));
    courierCaption->setText("快递公司");
    auto numberCaption = ui::make<ui::Label>(ui::Rect(10, kRowHeight, 80, kRowHeight));
    numberCaption->setText("快递单号");
    for (auto& caption : { courierCaption, numberCaption }) {
        caption->setFont(ui::Font::systemFont(15));
        caption->setTextColor(kText);
        m_bgView->addSubview(caption);
    }
    // The button covers the whole top row, so a tap anywhere on that row opens the sheet.
    auto courierButton = ui::Button::make(ui::Rect(0, 0, width - 20, kRowHeight));
    // Held weakly so that the button's action does not keep the page alive.
    std::weak_ptr<ExpressNoInsertViewController> weak = self();
    courierButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->selectExpressCompany();
    });
    m_bgView->addSubview(courierButton);
    m_expressCpTextLabel = ui::make<ui::Label>(ui::Rect(90, 0, width - 130, kRowHeight));
    m_expressCpTextLabel->setText(CourierHint);
    m_expressCpTextLabel->setFont(ui::Font::systemFont(15));
    // The text stays grey until a courier is chosen; clickedButtonAtIndex then switches it to the
    // text colour.
    m_expressCpTextLabel->setTextColor(ui::Color::white(140.0 / 255));
    m_bgView->addSubview(m_expressCpTextLabel);
    auto line = ui::make<ui::View>(ui::Rect(0, kRowHeight - 0.5, width - 20, 0.5));
    line->setBackgroundColor(ui::Color::rgb255(210, 210, 210));
    m_bgView->addSubview(line);
    m_expressNoTextField = ui::make<ui::TextField>(ui::Rect(90, kRowHeight, width - 120, kRowHeight));
    m_expressNoTextField->setPlaceholder("请输入快递单号");
    m_expressNoTextField->setFont(ui::Font::systemFont(15));
    m_bgView->addSubview(m_expressNoTextField);
    view()->insertSubview(m_bgView, 0);

    setNavBarLeftItemAsBackArrow();
    setTitle("快递单号");
    setNavBarRightItemTitle("提交", "", "");
}

void ExpressNoInsertViewController::selectExpressCompany()
{
    std::vector<std::string> titles(Couriers.begin(), Couriers.end());
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(self()), "取消", "", titles);
    sheet->showInView(view());
}

void ExpressNoInsertViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Cancel leaves the label on its hint or on the courier chosen earlier.
    if (index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    if (std::find(Couriers.begin(), Couriers.end(), title) == Couriers.end())
        return;
    m_expressCpTextLabel->setText(title);
    m_expressCpTextLabel->setTextColor(kText);
}

void ExpressNoInsertViewController::navBarRightItemClick()
{
    ExpressTypeModel express;
    express.setExpressTypeNo(m_expressNoTextField->text());
    // The label's hint is no courier.
    auto courier = m_expressCpTextLabel->text();
    express.setExpressTypeName(courier == CourierHint ? std::string() : courier);
    // Only the number is required; a missing courier does not stop the submit.
    if (m_expressNoTextField->text().empty()) {
        Common::showBottomToast("内容填写不完整，请检查后提交");
        return;
    }
    // With no handback set, the submit does nothing beyond this check.
    if (m_expressTicket)
        m_expressTicket(express);
}
