/*
 * Arbitration page built on the shared photo form. It adds a title, a nav-bar submit item and the
 * form at screen width. It checks login, text and a saved project before beginCommit. Once the
 * photos are registered, it sends the feedback and closes itself on a reply of "1".
 */
#include "orders/comments/PersonalCenterArbitrateViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Window.h"

PersonalCenterArbitrateViewController::PersonalCenterArbitrateViewController()
    : OrderPhotoFormViewController(Placeholder)
{
}

std::shared_ptr<PersonalCenterArbitrateViewController> PersonalCenterArbitrateViewController::self()
{
    return std::static_pointer_cast<PersonalCenterArbitrateViewController>(shared_from_this());
}

void PersonalCenterArbitrateViewController::viewDidLoad()
{
    OrderPhotoFormViewController::viewDidLoad();
    setTitle("仲裁申请");
    setNavBarRightItemTitle("提交", "", "");
    buildForm(*view(), ui::Window::screenSize().width);
    ui::EndEditingTapGestureRecognizer::addTo(*view());
}

bool PersonalCenterArbitrateViewController::toCheckCommit()
{
    // A false from isGoToLogin stops the submission before the text is checked.
    if (!isGoToLogin())
        return false;
    if (writtenText().empty()) {
        Common::showBottomToast("请输入提交内容");
        return false;
    }
    // A missing project id and an empty one both block the submission.
    auto projectId = foundation::UserDefaults::standard().string("projectId");
    if (!projectId || projectId->empty()) {
        Common::showBottomToast("请选择小区");
        return false;
    }
    return true;
}

void PersonalCenterArbitrateViewController::navBarRightItemClick()
{
    // A second tap during a submission is ignored.
    if (committing() || !toCheckCommit())
        return;
    beginCommit();
}

std::string PersonalCenterArbitrateViewController::photoRecordId()
{
    // m_recordId is made on the first call, when the first photo is sent, and kept for every later
    // try.
    if (!m_recordId)
        m_recordId = newFileId();
    // The photos belong to the order under arbitration.
    return m_orderId;
}

void PersonalCenterArbitrateViewController::commitDetail()
{
    // When no photo was sent, the feedback carries an empty string as its picId.
    if (!m_recordId)
        m_recordId = std::string();
    Parameters parameters {
        { "user_id", LoginConfig::Instance().userID() },
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "orderId", m_orderId },
        { "content", writtenText() },
        { "suggestType", "3" },
        { "picId", *m_recordId },
    };
    auto page = self();
    getStringFromServer(
        "rest/goodsfeedInfo", "feedInfo", parameters,
        [page](std::optional<std::string> text) {
            page->endCommit();
            // Anything but exactly "1", a missing reply included, counts as a failure; endCommit
            // has already run, so the resident can try again.
            if (text != "1") {
                Common::showBottomToast("提交失败");
                return;
            }
            Common::showBottomToast("提交成功");
            page->finishAccepted();
        },
        RequestFailure::toast([page](const RequestError&) { page->endCommit(); }));
}
