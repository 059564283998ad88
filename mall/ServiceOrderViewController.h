#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "mall/ServiceDetail.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <vector>

// The service-booking form. Only its photos are here yet, so that the photo viewer's delete reaches it.
class ServiceOrderViewController : public BaseViewController, public ImageDetailViewDelegate {
public:
    std::string className() const override { return "ServiceOrderViewController"; }

    const std::vector<ui::Image>& photos() const { return m_photos; }
    void setPhotos(std::vector<ui::Image> photos) { m_photos = std::move(photos); }
    // The photo viewer deleted the photo at the index: the form drops it. Any other index changes nothing.
    void clickDel(int index) override;

    // The service to book, as its detail page showed it.
    const ServiceDetail& serviceDetail() const { return m_serviceDetail; }
    void setServiceDetail(const ServiceDetail& detail) { m_serviceDetail = detail; }

private:
    std::vector<ui::Image> m_photos;
    ServiceDetail m_serviceDetail;
};
