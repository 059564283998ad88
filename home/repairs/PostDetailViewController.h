/*
 * Declares the post detail page. The caller sets the order id with setOrderId before the view
 * loads; viewDidLoad builds the labels and sends the request. setViewData fills the labels and
 * keeps the record that clickImgDetail later reads for photo paths. Getters expose the labels, the
 * button and the load state.
 */
#pragma once

#include "app/BaseViewController.h"
#include "home/repairs/OrderPostRepair.h"
#include "platform/ui/RecordLoad.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// "报事详情": one post's number, state, contact, service type, time and address, and a button that shows the
// post's photos.
class PostDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "PostDetailViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& orderId() const { return m_orderId; }
    // Must be set before viewDidLoad, which sends the request with it; a later change is used only
    // by a retry.
    void setOrderId(const std::string& orderId) { m_orderId = orderId; }
    // Null until a record arrives; after that it holds the last record of the latest answer.
    const std::shared_ptr<OrderPostRepair>& orderData() const { return m_orderData; }

    void getDataFromServer();
    // Ignores a null post.
    void setViewData(const std::shared_ptr<OrderPostRepair>& post);
    // The photo button.
    void clickImgDetail();

    std::shared_ptr<ui::Label> myLabelOrderId() const { return m_myLabelOrderId; }
    std::shared_ptr<ui::Label> labelState() const { return m_labelState; }
    std::shared_ptr<ui::Label> labelLinkName() const { return m_labelLinkName; }
    std::shared_ptr<ui::Label> labelLinkTel() const { return m_labelLinkTel; }
    std::shared_ptr<ui::Label> labelServiceName() const { return m_labelServiceName; }
    std::shared_ptr<ui::Label> labelCreateDate() const { return m_labelCreateDate; }
    std::shared_ptr<ui::Label> labelAddress() const { return m_labelAddress; }
    std::shared_ptr<ui::Button> imgButton() const { return m_imgButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

private:
    std::shared_ptr<PostDetailViewController> self();

    std::string m_orderId;
    std::shared_ptr<OrderPostRepair> m_orderData;
    std::shared_ptr<ui::View> m_box;
    // Caption labels in row order; index i pairs with the i-th value label.
    std::vector<std::shared_ptr<ui::Label>> m_captions;
    std::shared_ptr<ui::Label> m_myLabelOrderId;
    std::shared_ptr<ui::Label> m_labelState;
    std::shared_ptr<ui::Label> m_labelLinkName;
    std::shared_ptr<ui::Label> m_labelLinkTel;
    std::shared_ptr<ui::Label> m_labelServiceName;
    std::shared_ptr<ui::Label> m_labelCreateDate;
    std::shared_ptr<ui::Label> m_labelAddress;
    std::shared_ptr<ui::Button> m_imgButton;
    // The post's record: its pictures wait for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
};
