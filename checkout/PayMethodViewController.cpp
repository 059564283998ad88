/*
 * On load, the page hands the app delegate a block that passes the WeChat payment result on to
 * this page's delegate as paymentOkTodo or paymentFailTodo.
 */
#include "checkout/PayMethodViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"

void PayMethodViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    waitForWxPayResult();
}

void PayMethodViewController::waitForWxPayResult()
{
    auto* app = Common::appDelegate();
    if (!app)
        return;
    // shared_from_this needs the page to be owned by a shared_ptr already; the captured pointer
    // keeps the page alive while the block is stored.
    auto self = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    app->setWxPayOKtoDo([self](bool succeeded) {
        auto delegate = self->delegate();
        if (!delegate)
            return;
        if (succeeded)
            delegate->paymentOkTodo();
        else
            delegate->paymentFailTodo();
    });
}
