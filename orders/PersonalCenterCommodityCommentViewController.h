#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <vector>

// The goods review form. Only its photos are here yet, so that the photo viewer's delete reaches it.
class PersonalCenterCommodityCommentViewController : public BaseViewController, public ImageDetailViewDelegate {
public:
    std::string className() const override { return "PersonalCenterCommodityCommentViewController"; }

    const std::vector<ui::Image>& photos() const { return m_photos; }
    void setPhotos(std::vector<ui::Image> photos) { m_photos = std::move(photos); }
    // The photo viewer deleted the photo at the index: the form drops it. Any other index changes nothing.
    void clickDel(int index) override;

    // The order to comment on and its kind (0 goods, 1 services), set by the opener.
    const std::string& orderId() const { return m_orderId; }
    void setOrderId(std::string orderId) { m_orderId = std::move(orderId); }
    int64_t orderType() const { return m_orderType; }
    void setOrderType(int64_t type) { m_orderType = type; }

private:
    std::vector<ui::Image> m_photos;
    std::string m_orderId;
    int64_t m_orderType { 0 };
};
