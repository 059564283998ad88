#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/flea/FleaCommodityDetailModel.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// "物品详情": one flea-market item: its first picture at the screen's width, title, price, contact, time, place,
// condition, category and description. The picture opens the preview of all its pictures; the dial button
// calls the contact. The item is asked for again every time the page comes on screen; the table stays hidden
// until a reply has been shown.
class FleaMarketDetailViewController : public BaseViewController, public ui::TableViewDataSource {
public:
    static constexpr double HeaderHeight = 416;
    static constexpr double PictureAreaHeight = 150;
    static constexpr const char* PicturePlaceholder = "WaresDetailDefaultImg";

    std::string className() const override { return "FleaMarketDetailViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    const std::optional<std::string>& orderId() const { return m_orderId; }
    void setOrderId(std::string orderId) { m_orderId = std::move(orderId); }
    const std::optional<FleaCommodityDetailModel>& wareDetail() const { return m_wareDetail; }

    void getWareDataFromServer();
    void displayWareDetail();
    void dialBtnClickHandler();
    void waresImgBtnClickHandler();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> headerView() const { return m_headerView; }
    std::shared_ptr<ui::View> footerView() const { return m_footerView; }
    std::shared_ptr<ui::ImageView> waresImgView() const { return m_waresImgView; }
    std::shared_ptr<ui::Button> waresImgButton() const { return m_waresImgButton; }
    std::shared_ptr<ui::Button> dialButton() const { return m_dialButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }
    std::shared_ptr<ui::Label> waresTitle() const { return m_waresTitle; }
    std::shared_ptr<ui::Label> waresPrice() const { return m_waresPrice; }
    std::shared_ptr<ui::Label> contact() const { return m_contact; }
    std::shared_ptr<ui::Label> publishTime() const { return m_publishTime; }
    std::shared_ptr<ui::Label> address() const { return m_address; }
    std::shared_ptr<ui::Label> surfaceLevel() const { return m_surfaceLevel; }
    std::shared_ptr<ui::Label> catagory() const { return m_catagory; }
    std::shared_ptr<ui::Label> waresDesc() const { return m_waresDesc; }
    double waresDescHight() const { return m_waresDescHight; }
    double warePicHeight() const { return m_warePicHeight; }
    // Whether the last picture asked for has been answered (shown or replaced by the placeholder).
    bool pictureSettled() const { return m_pictureTicket == 0; }

    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<FleaMarketDetailViewController> self();
    void buildHeader(double width);
    void buildFooter(double width);
    void layoutHeader();
    void showPicture(const ui::Image& image);

    std::optional<std::string> m_orderId;
    std::optional<FleaCommodityDetailModel> m_wareDetail;
    uint64_t m_pictureTicket { 0 };
    uint64_t m_pictureRequest { 0 };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::ImageView> m_waresImgView;
    std::shared_ptr<ui::Button> m_waresImgButton;
    std::shared_ptr<ui::Button> m_dialButton;
    std::shared_ptr<ui::Label> m_waresTitle;
    std::shared_ptr<ui::Label> m_waresPrice;
    std::shared_ptr<ui::Label> m_contact;
    std::shared_ptr<ui::Label> m_publishTime;
    std::shared_ptr<ui::Label> m_address;
    std::shared_ptr<ui::Label> m_surfaceLevel;
    std::shared_ptr<ui::Label> m_catagory;
    std::shared_ptr<ui::Label> m_descCaption;
    std::shared_ptr<ui::Label> m_waresDesc;
    std::vector<std::shared_ptr<ui::View>> m_rows;
    // The item's record: dialling waits for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
    double m_waresDescHight { 20 };
    double m_warePicHeight { PictureAreaHeight };
};
