/*
 * Goods comment page built on the shared photo form. viewDidLoad adds an orange submit button
 * under the form, and clickCommit checks the text and login before beginCommit. Every photo
 * registers under one picture id from photoRecordId. commitDetail posts the comment with that id;
 * when the first record's result is "1", it announces an orders change and closes the page.
 * uploadImgPathToServer registers an uploaded file with a record in the goods-order module and
 * passes the raw reply on.
 */
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// "" and " \t " count as blank, but " \n" does not.
bool blankOrSpaces(const std::string& text)
{
    // Only spaces and tabs count as nothing; a line break is text.
    return text.find_first_not_of(" \t") == std::string::npos;
}

}

PersonalCenterCommodityCommentViewController::PersonalCenterCommodityCommentViewController()
    : OrderPhotoFormViewController(Placeholder)
{
}

std::shared_ptr<PersonalCenterCommodityCommentViewController> PersonalCenterCommodityCommentViewController::self()
{
    return std::static_pointer_cast<PersonalCenterCommodityCommentViewController>(shared_from_this());
}

void PersonalCenterCommodityCommentViewController::loadBasicData(const std::string& goodsId, const std::string& orderId)
{
    // The opener sets both ids before pushing the page; commitDetail sends them.
    m_goodsId = goodsId;
    m_orderId = orderId;
}

void PersonalCenterCommodityCommentViewController::viewDidLoad()
{
    OrderPhotoFormViewController::viewDidLoad();
    setTitle("商品评价");
    double width = ui::Window::screenSize().width;
    double bottom = buildForm(*view(), width);
    // Placed 20 points below the form: with a bottom of 260, the button starts at 280 with
    // 15-point side margins.
    m_commitButton = ui::Button::make(ui::Rect(15, bottom + 20, width - 30, 40));
    m_commitButton->setTitle("提交", ui::Normal);
    m_commitButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_commitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_commitButton->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_commitButton->setCornerRadius(4);
    // The button's closure holds the page weakly.
    std::weak_ptr<PersonalCenterCommodityCommentViewController> weak = self();
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    view()->addSubview(m_commitButton);
}

void PersonalCenterCommodityCommentViewController::clickCommit()
{
    // Without a text view, before the view has loaded, there is nothing to check.
    if (committing() || !remark())
        return;
    // Resigning first ends the editing before the text is read.
    remark()->resignFirstResponder();
    auto text = writtenText();
    if (blankOrSpaces(text)) {
        Common::showBottomToast("请输入评价内容");
        return;
    }
    // Login is checked only after the text has passed.
    if (!isGoToLogin())
        return;
    beginCommit();
}

std::string PersonalCenterCommodityCommentViewController::photoRecordId()
{
    // One picture id for every photo of the comment, kept across tries while photos are registered under it.
    if (!m_picId)
        m_picId = newFileId();
    // photosReset clears m_picId, so the next call after a registered photo is deleted makes a new
    // id.
    return *m_picId;
}

void PersonalCenterCommodityCommentViewController::commitDetail()
{
    // photoRecordId is called here too, so a comment without photos still gets a fresh id at this
    // point.
    Parameters parameters {
        { "goodsId", m_goodsId },
        { "userId", LoginConfig::Instance().userID() },
        { "userName", LoginConfig::Instance().userName() },
        { "content", writtenText() },
        { "orderId", m_orderId },
        { "picId", photoRecordId() },
    };
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "saveEvaluations", std::string("POST"), parameters, "list",
        [page](RecordList records) {
            page->endCommit();
            // The comment counts as saved only when the list is non-empty and its first record has
            // a "result" equal to "1".
            bool saved = !records.empty() && records.front().count("result") && records.front()["result"] == "1";
            if (!saved) {
                Common::showBottomToast("评价失败");
                return;
            }
            // A change of kind Orders is announced before the page closes.
            Changes::post(Changes::Kind::Orders);
            Common::showBottomToast("评价成功");
            page->finishAccepted();
        },
        RequestFailure::toast([page](const RequestError&) { page->endCommit(); }));
}

void PersonalCenterCommodityCommentViewController::uploadImgPathToServer(
    const std::string& recordId, const std::string& fileId, UploadSuccess success, UploadFailure failure)
{
    // Sent with fixed type and status flags and the current time; the record id goes under the key
    // "rectId".
    Parameters parameters {
        { "fileId", fileId },
        { "fileType", "1" },
        { "rectId", recordId },
        { "fileStatu", "0" },
        { "doModified", "0" },
        { "createTime", foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss") },
        { "type", "1" },
    };
    getStringFromServer(
        "rest/goodsOrderInfo", "uploadGoodsRemoteFile", parameters,
        [success](std::optional<std::string> reply) {
            // Only a reply of "1" is logged, but success hears every reply, or "" when there is
            // none, so success does not mean accepted.
            if (reply == std::optional<std::string>("1"))
                foundation::Log::info("uploadGoodsRemoteFile accepted the file");
            if (success)
                success(reply.value_or(""));
        },
        RequestFailure::toast([failure](const RequestError& error) {
            if (failure)
                failure(error);
        }));
}
