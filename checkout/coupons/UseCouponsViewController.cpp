#include "checkout/coupons/UseCouponsViewController.h"

#include "checkout/order/SubmitOrderViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace {

constexpr int kRetryAlertTag { 3 };

}

void UseCouponsViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("使用优惠券");
    setNavBarLeftItemAsBackArrow();
    auto width = view()->bounds().width();
    auto box = ui::make<ui::View>(ui::Rect(0, 10, width, 50));
    box->setBackgroundColor(ui::Color::whiteColor());
    view()->addSubview(box);
    m_couponsTextFileld = ui::make<ui::TextField>(ui::Rect(15, 0, width - 30, 50));
    m_couponsTextFileld->setPlaceholder("请输入优惠券编号");
    m_couponsTextFileld->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(
        std::static_pointer_cast<UseCouponsViewController>(shared_from_this())));
    box->addSubview(m_couponsTextFileld);
    auto verify = ui::Button::make(ui::Rect(15, 80, width - 30, 44));
    verify->setTitle("验证");
    verify->setTitleColor(ui::Color::whiteColor());
    verify->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    verify->setCornerRadius(4);
    std::weak_ptr<UseCouponsViewController> weak = std::static_pointer_cast<UseCouponsViewController>(shared_from_this());
    verify->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        if (auto page = weak.lock()) {
            sender.endEditing(true);
            page->verifiCouponsBtn();
        }
    });
    view()->addSubview(verify);
}

void UseCouponsViewController::verifiCouponsBtn()
{
    auto code = m_couponsTextFileld->text();
    if (code.empty()) {
        foundation::Log::info("请输入内容");
        return;
    }
    view()->endEditing(true);
    auto submit = std::make_shared<SubmitOrderViewController>();
    auto page = std::static_pointer_cast<UseCouponsViewController>(shared_from_this());
    // The number goes only as a form parameter, whatever characters it holds.
    getArrayFromServer(
        "rest/goodsModuleInfo", "verifiCouponsDetail", std::string("GET"), Parameters { { "couponsCode", code } },
        "coupons",
        [page, submit](RecordList records) {
            // A number the operator does not know answers no coupon: it is not verified.
            if (records.empty()) {
                page->sayNotVerified();
                return;
            }
            if (page->selectCouponsId && records.size() >= 2)
                page->selectCouponsId(records[1]);
            if (auto* navigation = page->navigationController())
                navigation->pushViewController(submit, true);
        },
        // The number was not checked at all: the failure is said, and the number stays to be checked again.
        RequestFailure::toast());
}

void UseCouponsViewController::sayNotVerified()
{
    // The page's alert says so and offers to type it again.
    auto alert = std::make_shared<ui::AlertView>("提示", "优惠券编号验证未通过！",
        std::static_pointer_cast<ui::AlertViewDelegate>(
            std::static_pointer_cast<UseCouponsViewController>(shared_from_this())),
        "重新输入", std::vector<std::string> {});
    alert->setTag(kRetryAlertTag);
    alert->show();
}

bool UseCouponsViewController::textFieldShouldReturn(ui::TextField&)
{
    // An empty field keeps the keyboard; a number is checked, which ends editing.
    verifiCouponsBtn();
    return true;
}

void UseCouponsViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != kRetryAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    m_couponsTextFileld->setText("");
}
