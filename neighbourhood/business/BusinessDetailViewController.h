#pragma once

#include "app/BaseViewController.h"
#include "app/SurroundBusinessModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class NHStarRatingView;

namespace ui {
class Button;
class ImageView;
class Label;
}

// One nearby business ("商家详情"): picture, name, verified badge, stars, spend per person, tags, and rows for
// the address (the map page), the phone, the evaluations and the picture-and-text page. It shows the
// opener's record at once and the server's record when it arrives, and asks for it again on coming back from
// the evaluations, where the resident may have added one, so that their number is the current one.
class BusinessDetailViewController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::string className() const override { return "BusinessDetailViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    const SurroundBusinessModel& businessModel() const { return m_businessModel; }
    void setBusinessModel(const SurroundBusinessModel& model) { m_businessModel = model; }

    void initBasicDataInfo();
    void getBusinessDetailFromService();
    void displayBusinessDetailInfo();

    void clickAddress();
    void clickTelno();
    void clickUserEvaluate();
    void clickImageDetail();

    // The star bar's share: the score rounded to whole stars, of five.
    static float starShare(const SurroundBusinessModel& business);

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::ImageView>& businessPic() const { return m_businessPic; }
    const std::shared_ptr<ui::Label>& businessName() const { return m_businessName; }
    double businessNameWidth() const { return m_businessNameWidth; }
    const std::shared_ptr<ui::Label>& businessAddr() const { return m_businessAddr; }
    const std::shared_ptr<ui::Label>& businessTelno() const { return m_businessTelno; }
    const std::shared_ptr<ui::Label>& perComsumption() const { return m_perComsumption; }
    const std::shared_ptr<ui::Label>& userAssess() const { return m_userAssess; }
    const std::shared_ptr<ui::View>& labelView() const { return m_labelView; }
    const std::shared_ptr<ui::Button>& vipBtn() const { return m_vipBtn; }
    const std::shared_ptr<NHStarRatingView>& startView() const { return m_startView; }

    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override
    {
        return nullptr;
    }

private:
    void buildHeader();
    void buildFooter();
    std::shared_ptr<ui::Button> footerRow(double y, const std::shared_ptr<ui::Label>& label, void (BusinessDetailViewController::*action)());

    SurroundBusinessModel m_businessModel;
    // The evaluations were opened: the record is asked for again when the page shows once more.
    bool m_reloadOnReturn { false };
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::ImageView> m_businessPic;
    std::shared_ptr<ui::Label> m_businessName;
    double m_businessNameWidth { 0 };
    std::shared_ptr<ui::Label> m_businessAddr;
    std::shared_ptr<ui::Label> m_businessTelno;
    std::shared_ptr<ui::Label> m_perComsumption;
    std::shared_ptr<ui::Label> m_userAssess;
    std::shared_ptr<ui::View> m_startBgView;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::Button> m_vipBtn;
    std::shared_ptr<NHStarRatingView> m_startView;
};
