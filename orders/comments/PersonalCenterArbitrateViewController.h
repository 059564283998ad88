#pragma once

#include "orders/comments/OrderPhotoFormViewController.h"

#include <optional>
#include <string>

// "仲裁申请": the resident asks the operator to arbitrate over a goods or service order, with a text and up to
// three photos registered under the order; the text goes as a feedback of type "3" ("feedInfo") carrying the
// page's picture id. Only a signed-in resident with a chosen project submits.
class PersonalCenterArbitrateViewController : public OrderPhotoFormViewController {
public:
    static constexpr const char* Placeholder = "请填写您遇到的问题，我们将尽快调查解决";

    PersonalCenterArbitrateViewController();

    std::string className() const override { return "PersonalCenterArbitrateViewController"; }

    void setOrderId(std::string orderId) { m_orderId = std::move(orderId); }
    const std::string& orderId() const { return m_orderId; }
    // Made when the first photo is sent; the empty text when the feedback went without one. Kept for the
    // page's life.
    const std::optional<std::string>& recordId() const { return m_recordId; }

    void viewDidLoad() override;
    // "提交".
    void navBarRightItemClick() override;
    bool toCheckCommit();

protected:
    std::string photoRecordId() override;
    std::string registrationFailedToast(const RequestError& error) const override { return failureText(error); }
    void commitDetail() override;

private:
    std::shared_ptr<PersonalCenterArbitrateViewController> self();

    std::string m_orderId;
    std::optional<std::string> m_recordId;
};
