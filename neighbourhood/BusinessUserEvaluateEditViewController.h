#pragma once

#include "app/BaseViewController.h"
#include "app/NHStarRatingView.h"

#include <memory>
#include <string>

// The review form of a nearby business. Only its editable star rating is here yet: the form keeps the
// number of stars given as its score text.
class BusinessUserEvaluateEditViewController : public BaseViewController, public StarRatingViewDelegate {
public:
    std::string className() const override { return "BusinessUserEvaluateEditViewController"; }

    void viewDidLoad() override;

    // The star view's share (0 to 1, in fifths) becomes a whole number of stars.
    void score(NHStarRatingView&, float score) override;

    const std::string& scoreText() const { return m_scoreText; }
    std::shared_ptr<NHStarRatingView> starRatingView() const { return m_starRatingView; }

private:
    std::shared_ptr<NHStarRatingView> m_starRatingView;
    std::string m_scoreText;
};
