/*
 * Runs the evaluation form. It builds the star row, a text box holding a grey placeholder and the
 * spend field, and it keeps the chosen star count as text while the stars change. On "提交" it
 * checks the inputs and sign-in, then posts the review once. The page is the delegate of all three
 * inputs through aliasing shared_ptrs that share its own ownership. m_sending stays set from the
 * post until the reply or the failure handler clears it.
 */
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "neighbourhood/AmountInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <cmath>

void BusinessUserEvaluateEditViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我要评价");
    setNavBarLeftItemAsBackArrow();
    setNavBarRightItemTitle("提交", "", "");
    auto self = shared_from_this();
    m_startViewBg = ui::make<ui::View>(ui::Rect(0, 10, view()->bounds().width(), 46));
    m_startViewBg->setBackgroundColor(ui::Color::whiteColor());
    view()->addSubview(m_startViewBg);
    m_scoreCaption = ui::make<ui::Label>(ui::Rect(15, 12, 55, 22));
    m_scoreCaption->setFont(ui::Font::systemFont(15));
    m_scoreCaption->setText("评分");
    m_startViewBg->addSubview(m_scoreCaption);
    m_starRatingView = NHStarRatingView::make(ui::Rect(70, 12, 110, 22));
    m_starRatingView->setIsEdit(true);
    // The aliasing constructor shares the page's ownership but points at its delegate base.
    m_starRatingView->setDelegate(std::shared_ptr<StarRatingViewDelegate>(self, this));
    m_starRatingView->setScore(0, false);
    m_startViewBg->addSubview(m_starRatingView);
    // Matches the stars' starting score of 0, so an untouched form sends "0".
    m_scoreText = "0";

    m_evaluationText = ui::make<ui::TextView>();
    // The placeholder is real text in grey; textViewDidBeginEditing and the submit check both
    // compare against kPlaceholder.
    m_evaluationText->setText(kPlaceholder);
    m_evaluationText->setFont(ui::Font::systemFont(15));
    m_evaluationText->setTextColor(ui::Color::rgb255(160, 160, 160));
    m_evaluationText->setCornerRadius(3);
    m_evaluationText->setBorderWidth(0.5);
    m_evaluationText->setBorderColor(ui::Color::rgb255(212, 212, 212));
    m_evaluationText->setDelegate(std::shared_ptr<ui::TextViewDelegate>(self, this));
    view()->addSubview(m_evaluationText);

    m_spendCaption = ui::make<ui::Label>();
    m_spendCaption->setFont(ui::Font::systemFont(15));
    m_spendCaption->setText("人均消费(元)");
    view()->addSubview(m_spendCaption);
    m_personalConsumption = ui::make<ui::TextField>();
    m_personalConsumption->setPlaceholder("请输入人均消费");
    m_personalConsumption->setKeyboardType(ui::KeyboardType::DecimalPad);
    m_personalConsumption->setBackgroundColor(ui::Color::whiteColor());
    m_personalConsumption->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(self, this));
    view()->addSubview(m_personalConsumption);
}

void BusinessUserEvaluateEditViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The views exist only after viewDidLoad; before that there is nothing to place.
    if (!m_evaluationText)
        return;
    auto width = view()->bounds().width();
    m_startViewBg->setFrame(ui::Rect(0, 10, width, 46));
    m_evaluationText->setFrame(ui::Rect(15, 66, width - 30, 140));
    m_spendCaption->setFrame(ui::Rect(15, 216, 110, 40));
    m_personalConsumption->setFrame(ui::Rect(125, 216, width - 140, 40));
}

void BusinessUserEvaluateEditViewController::score(NHStarRatingView&, float score)
{
    // A share read to a float lies a hair below its fifth now and then (0.6 as 0.59999996); that hair
    // must not cost a star.
    auto stars = static_cast<long>(std::floor(static_cast<double>(score) * 5 + 1e-4));
    // Example: 0.59999996 × 5 + 0.0001 is just over 3, so "3" is stored.
    m_scoreText = std::to_string(stars);
}

void BusinessUserEvaluateEditViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the untouched placeholder is cleared, so a resident's own text survives a second round
    // of editing; the colour turns dark only then.
    if (textView.text() == kPlaceholder) {
        textView.setText("");
        textView.setTextColor(ui::Color::rgb255(57, 57, 57));
    }
}

bool BusinessUserEvaluateEditViewController::shouldChangeCharactersInRange(
    ui::TextField& field, size_t location, size_t length, const std::string& replacement)
{
    // The check is on the whole field being empty, so typing "0" first is refused, and so is
    // pasting "0.5" into an empty field.
    if (field.text().empty() && replacement.starts_with("0"))
        return false;
    // The spend is an amount every resident reads as "￥…": nothing but digits, one point and two decimals.
    return AmountInput::allowsChange(field.text(), location, length, replacement);
}

void BusinessUserEvaluateEditViewController::navBarRightItemClick() { postBusinessDetailToService(); }

void BusinessUserEvaluateEditViewController::postBusinessDetailToService()
{
    // Ends editing first, so what is being typed has reached the fields before they are read.
    if (auto* window = ui::Window::keyWindow())
        window->endEditing(true);
    auto text = m_evaluationText->text();
    // A spend that AmountInput cannot read counts as missing.
    auto spend = AmountInput::amount(m_personalConsumption->text());
    if (!spend || text.empty() || text == kPlaceholder) {
        Common::showBottomToast("请填写评论和人均消费");
        return;
    }
    // The gate was passed when the form opened, but the resident may have signed out since: ask again and
    // send nothing without a user id.
    if (!isGoToLogin())
        return;
    auto userId = LoginConfig::Instance().userID();
    if (userId.empty())
        return;
    if (m_sending)
        return;
    m_sending = true;
    auto page = std::static_pointer_cast<BusinessUserEvaluateEditViewController>(shared_from_this());
    getStringFromServer(
        "rest/crmManageSellerInfo", "uploadSellerReview",
        Parameters { { "userId", userId }, { "sellerId", m_sellerId }, { "desc", text }, { "score", m_scoreText },
            { "perConsumption", *spend } },
        [page](std::optional<std::string> reply) {
            // Cleared first, so a refused review can be sent again.
            page->m_sending = false;
            // A refused review keeps the form filled, to be sent again.
            if (reply != "1") {
                Common::showRefusedToast(reply, "提交失败，请稍后重试");
                return;
            }
            // Only the reply "1" closes the form.
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast([page](const RequestError&) { page->m_sending = false; }));
}
