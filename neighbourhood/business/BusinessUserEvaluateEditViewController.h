#pragma once

#include "app/BaseViewController.h"
#include "app/NHStarRatingView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The evaluation form of a nearby business ("我要评价"): stars, a text and the spend per person. "提交" sends it
// for the signed-in resident and closes the form when the server took it.
class BusinessUserEvaluateEditViewController : public BaseViewController,
                                               public StarRatingViewDelegate,
                                               public ui::TextFieldDelegate,
                                               public ui::TextViewDelegate {
public:
    static constexpr const char* kPlaceholder { "请您对该商家进行评价" };

    std::string className() const override { return "BusinessUserEvaluateEditViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& sellerId() const { return m_sellerId; }
    void setSellerId(const std::string& sellerId) { m_sellerId = sellerId; }

    // The star view's share (0 to 1, in fifths) becomes a whole number of stars.
    void score(NHStarRatingView&, float score) override;

    void navBarRightItemClick() override;
    void postBusinessDetailToService();

    // The placeholder goes when editing begins.
    void textViewDidBeginEditing(ui::TextView&) override;
    // While the spend is empty it may not start with "0".
    bool shouldChangeCharactersInRange(
        ui::TextField&, size_t location, size_t length, const std::string& replacement) override;

    const std::string& scoreText() const { return m_scoreText; }
    std::shared_ptr<NHStarRatingView> starRatingView() const { return m_starRatingView; }
    const std::shared_ptr<ui::TextView>& evaluationText() const { return m_evaluationText; }
    const std::shared_ptr<ui::TextField>& personalConsumption() const { return m_personalConsumption; }

private:
    std::string m_sellerId;
    std::shared_ptr<ui::View> m_startViewBg;
    std::shared_ptr<NHStarRatingView> m_starRatingView;
    std::shared_ptr<ui::TextView> m_evaluationText;
    std::shared_ptr<ui::TextField> m_personalConsumption;
    std::shared_ptr<ui::Label> m_scoreCaption;
    std::shared_ptr<ui::Label> m_spendCaption;
    std::string m_scoreText { "0" };
    // A review under way: a second tap meanwhile sends nothing, so one tap is one review.
    bool m_sending { false };
};
