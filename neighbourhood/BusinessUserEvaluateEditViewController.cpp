#include "neighbourhood/BusinessUserEvaluateEditViewController.h"

#include <cmath>

void BusinessUserEvaluateEditViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_starRatingView = NHStarRatingView::make(ui::Rect(20, 20, 150, 27));
    m_starRatingView->setIsEdit(true);
    m_starRatingView->setDelegate(std::shared_ptr<StarRatingViewDelegate>(shared_from_this(), this));
    m_starRatingView->setScore(0, false);
    view()->addSubview(m_starRatingView);
}

void BusinessUserEvaluateEditViewController::score(NHStarRatingView&, float score)
{
    // A share read to a float lies a hair below its fifth now and then (0.6 as 0.59999996); that hair
    // must not cost a star.
    auto stars = static_cast<long>(std::floor(static_cast<double>(score) * 5 + 1e-4));
    m_scoreText = std::to_string(stars);
}
