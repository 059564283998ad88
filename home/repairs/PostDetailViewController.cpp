/*
 * Builds and fills the read-only detail page of one post. viewDidLoad lays out seven caption and
 * value rows in a white box plus a photo button, then requests the record for m_orderId, so the
 * caller sets the id before the view loads. Each returned record goes through setViewData into the
 * labels and m_orderData. m_record learns whether a record arrived or the request failed. The
 * photo button reads its paths from m_orderData.
 */
#include "home/repairs/PostDetailViewController.h"

#include "app/Common.h"
#include "app/PXImagePickerViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kRowHeight = 36;
constexpr double kCaptionWidth = 80;
constexpr double kMargin = 15;
const ui::Color kCaption = ui::Color::white(140.0 / 255);
const ui::Color kText = ui::Color::white(57.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);

}

std::shared_ptr<PostDetailViewController> PostDetailViewController::self()
{
    return std::static_pointer_cast<PostDetailViewController>(shared_from_this());
}

void PostDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("报事详情");
    setNavBarLeftItemAsBackArrow();

    m_box = ui::make<ui::View>();
    m_box->setBackgroundColor(ui::Color::whiteColor());
    view()->insertSubview(m_box, 0);
    // Each call adds a caption to m_captions and returns its value label, so m_captions[i] pairs
    // with the i-th value label in call order; viewWillLayoutSubviews relies on that pairing.
    auto addRow = [this](const std::string& caption) {
        auto title = ui::make<ui::Label>();
        title->setText(caption);
        title->setFont(ui::Font::systemFont(14));
        title->setTextColor(kCaption);
        m_box->addSubview(title);
        m_captions.push_back(title);
        auto value = ui::make<ui::Label>();
        value->setFont(ui::Font::systemFont(14));
        value->setTextColor(kText);
        value->setNumberOfLines(2);
        m_box->addSubview(value);
        return value;
    };
    m_myLabelOrderId = addRow("报事单号");
    m_labelState = addRow("处理状态");
    m_labelLinkName = addRow("联系人");
    m_labelLinkTel = addRow("联系电话");
    m_labelServiceName = addRow("报事类型");
    m_labelCreateDate = addRow("报事时间");
    m_labelAddress = addRow("联系地址");

    m_imgButton = ui::Button::make();
    m_imgButton->setTitle("查看图片", ui::Normal);
    m_imgButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_imgButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_imgButton->setBackgroundColor(kAccent);
    m_imgButton->setCornerRadius(4);
    std::weak_ptr<PostDetailViewController> weak = self();
    m_imgButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickImgDetail();
    });
    view()->insertSubview(m_imgButton, 1);
    m_record.holdActions({ m_imgButton });

    getDataFromServer();
}

void PostDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Nothing is placed before viewDidLoad has built the box.
    if (!m_box)
        return;
    double width = view()->bounds().width();
    double valueWidth = std::max(0.0, width - 2 * kMargin - kCaptionWidth);
    std::vector<std::shared_ptr<ui::Label>> values { m_myLabelOrderId, m_labelState, m_labelLinkName, m_labelLinkTel,
        m_labelServiceName, m_labelCreateDate, m_labelAddress };
    for (size_t i = 0; i < values.size(); ++i) {
        // Example: rows start at y 5, 41, 77 and so on inside the box. Seven rows give a box of 10
        // + 7 × 36 = 262 placed at y 10, and the button sits at y 10 + 262 + 20 = 292.
        double top = 5 + static_cast<double>(i) * kRowHeight;
        m_captions[i]->setFrame(ui::Rect(kMargin, top, kCaptionWidth, kRowHeight));
        values[i]->setFrame(ui::Rect(kMargin + kCaptionWidth, top, valueWidth, kRowHeight));
    }
    double boxHeight = 10 + static_cast<double>(values.size()) * kRowHeight;
    m_box->setFrame(ui::Rect(0, 10, width, boxHeight));
    m_imgButton->setFrame(ui::Rect(kMargin, 10 + boxHeight + 20, std::max(0.0, width - 2 * kMargin), 42));
}

void PostDetailViewController::getDataFromServer()
{
    auto page = self();
    getArrayFromServer(
        "rest/crmFeedBackInfo", "feedBackOrderDetail", std::string("GET"), Parameters { { "orderId", m_orderId } },
        "crmOrder",
        [page](RecordList records) {
            // With several records each is shown in turn and the last stays in m_orderData. An
            // empty list leaves the page unchanged and does not tell m_record it loaded.
            for (auto& record : records)
                page->setViewData(BaseModel::fromDictionary<OrderPostRepair>(record));
            // m_orderData changes only in setViewData, so a record kept from an earlier load also
            // counts here.
            if (page->m_orderData)
                page->m_record.loaded();
        },
        RequestFailure::said([page](const RequestError& error) {
            Common::showBottomToast(failureText(error));
            // The failure is said both as a toast and inside the box, with a retry that calls this
            // method again.
            page->m_record.failed(page->m_box, failureText(error), page, &PostDetailViewController::getDataFromServer);
        }));
}

void PostDetailViewController::setViewData(const std::shared_ptr<OrderPostRepair>& post)
{
    // A null post leaves the labels and m_orderData untouched.
    if (!post)
        return;
    // The number shown is orderNum, not the orderId used for the request; missing fields show as
    // empty text.
    m_myLabelOrderId->setText(post->orderNum.value_or(""));
    m_labelState->setText(post->statu.value_or(""));
    m_labelLinkName->setText(post->linkName.value_or(""));
    m_labelLinkTel->setText(post->linkTel.value_or(""));
    m_labelServiceName->setText(post->serviceName.value_or(""));
    m_labelCreateDate->setText(post->createDate.value_or(""));
    m_labelAddress->setText(post->address.value_or(""));
    foundation::Log::info("orderPostRepair.filePath=====" + post->filePath.value_or(""));
    m_orderData = post;
}

void PostDetailViewController::clickImgDetail()
{
    // No record yet and a record without pictures both lead to the same alert.
    auto paths = m_orderData ? m_orderData->photoPaths() : std::vector<std::string> {};
    if (paths.empty()) {
        auto alert = std::make_shared<ui::AlertView>(
            "提示", "没有图片可查看哦", std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
        alert->show();
        return;
    }
    auto preview = std::make_shared<PXImagePickerViewController>();
    preview->setImgUrlArray(std::move(paths));
    if (auto* navigation = navigationController())
        navigation->pushViewController(preview, true);
}
