#pragma once

#include "orders/comments/OrderPhotoFormViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
}

// "商品评价": the resident's comment on one goods line of an order: a text and up to three photos, registered
// under one picture id that the comment then carries ("saveEvaluations"). Only a signed-in resident submits.
class PersonalCenterCommodityCommentViewController : public OrderPhotoFormViewController {
public:
    static constexpr const char* Placeholder = "请填写您对商品的评价";

    PersonalCenterCommodityCommentViewController();

    std::string className() const override { return "PersonalCenterCommodityCommentViewController"; }

    // The goods line's goods id and the order's id, set by the opener.
    void loadBasicData(const std::string& goodsId, const std::string& orderId);
    const std::string& goodsId() const { return m_goodsId; }
    const std::string& orderId() const { return m_orderId; }
    void setOrderId(std::string orderId) { m_orderId = std::move(orderId); }
    // The picture id of the submission under way or of the last one that registered a photo.
    const std::optional<std::string>& picId() const { return m_picId; }

    void viewDidLoad() override;
    void clickCommit();

    using BaseViewController::uploadImgPathToServer;
    // Registers an uploaded file with a record under the goods-order module ("uploadGoodsRemoteFile"). Success
    // hears the reply as it is ("1" when the server took the file); a failed request shows the network toast.
    void uploadImgPathToServer(
        const std::string& recordId, const std::string& fileId, UploadSuccess success, UploadFailure failure);
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }

protected:
    std::string photoRecordId() override;
    void photosReset() override { m_picId.reset(); }
    std::string registrationFailedToast(const RequestError&) const override { return "图片上传失败"; }
    void commitDetail() override;

private:
    std::shared_ptr<PersonalCenterCommodityCommentViewController> self();

    std::string m_goodsId;
    std::string m_orderId;
    std::optional<std::string> m_picId;
    std::shared_ptr<ui::Button> m_commitButton;
};
