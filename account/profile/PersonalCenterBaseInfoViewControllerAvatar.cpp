#include "account/profile/PersonalCenterBaseInfoViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr const char* kTakePhoto = "拍照";
constexpr const char* kFromAlbum = "从相册中选取";
constexpr const char* kUpdated = "头像更新成功";
constexpr const char* kNotUpdated = "头像更新失败";
constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
}

void PersonalCenterBaseInfoViewController::clickHeadSel()
{
    if (!LoginConfig::Instance().userLogged())
        return;
    m_sheetOffersCamera
        = media::ImagePickerController::isSourceTypeAvailable(media::ImagePickerController::SourceType::Camera);
    std::vector<std::string> choices;
    if (m_sheetOffersCamera)
        choices.push_back(kTakePhoto);
    choices.push_back(kFromAlbum);
    std::shared_ptr<ui::ActionSheetDelegate> delegate(self(), static_cast<ui::ActionSheetDelegate*>(this));
    auto sheet = ui::make<ui::ActionSheet>("", delegate, "取消", "", choices);
    sheet->setTag(AvatarSheetTag);
    sheet->showInView(view());
}

void PersonalCenterBaseInfoViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (sheet.tag() != AvatarSheetTag || index == sheet.cancelButtonIndex())
        return;
    using Source = media::ImagePickerController::SourceType;
    if (!m_sheetOffersCamera) {
        if (index == 0)
            openPicker(Source::SavedPhotosAlbum);
        return;
    }
    if (index == 0)
        openPicker(Source::Camera);
    else if (index == 1)
        openPicker(Source::PhotoLibrary);
}

void PersonalCenterBaseInfoViewController::openPicker(media::ImagePickerController::SourceType source)
{
    auto picker = std::make_shared<media::ImagePickerController>();
    // The camera may have gone since the sheet was shown; then nothing opens.
    if (!picker->setSourceType(source))
        return;
    picker->setAllowsEditing(true);
    picker->setDelegate(
        std::shared_ptr<media::ImagePickerControllerDelegate>(self(), static_cast<media::ImagePickerControllerDelegate*>(this)));
    presentViewController(picker, true);
}

void PersonalCenterBaseInfoViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void PersonalCenterBaseInfoViewController::didFinishPickingImage(
    media::ImagePickerController& picker, const ui::Image& image)
{
    picker.dismissViewController(true);
    uploadAvatar(image);
}

void PersonalCenterBaseInfoViewController::uploadAvatar(const ui::Image& image)
{
    // The picture is encoded from its pixels, so nothing of the original file (its location among the
    // rest of its metadata) is sent; the length is that of the body the upload sends.
    auto fileId = newFileId();
    auto jpegLength = image.jpegData(JpegQuality).size();
    auto page = self();
    uploadImageWithUrl(
        "filemanager", "FileUploadAndDownloadServlet", fileId, image,
        [page, image, fileId, jpegLength](const std::string&) { page->registerAvatar(image, fileId, jpegLength); },
        RequestFailure::said([](const RequestError&) { Common::showBottomToast(kFileServerFailed); }));
}

void PersonalCenterBaseInfoViewController::registerAvatar(
    const ui::Image& image, const std::string& fileId, size_t jpegLength)
{
    auto ownerId = LoginConfig::Instance().userID();
    auto fileName = fileId + ".jpg";
    Parameters parameters {
        { "fileId", fileId },
        { "fileType", "1" },
        { "ownerId", ownerId },
        // The server's protocol counts the size in eighths of the byte length.
        { "fileSize", std::to_string(jpegLength / 8) },
        { "fileName", fileName },
        { "filePath", fileName },
    };
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "uploadOwnerFiles", parameters, "list",
        [page, image, fileName, ownerId](
            RecordList reply) { page->didRegisterAvatar(reply, image, fileName, ownerId); },
        RequestFailure::toast());
}

void PersonalCenterBaseInfoViewController::didRegisterAvatar(
    const RecordList& reply, const ui::Image& image, const std::string& sentPath, const std::string& ownerId)
{
    // An empty or unreadable reply did not store the avatar either; saying nothing would leave the
    // resident waiting for a change that never comes.
    if (reply.empty()) {
        foundation::Log::warning("uploadOwnerFiles: the reply holds no item");
        Common::showBottomToast(kNotUpdated);
        return;
    }
    auto& item = reply.front();
    auto result = item.find("result");
    if (result == item.end() || result->second != "1") {
        Common::showBottomToast(kNotUpdated);
        return;
    }
    // Someone else signed in meanwhile: the picture is not theirs.
    auto& record = LoginConfig::Instance();
    if (!record.userLogged() || record.userID() != ownerId) {
        foundation::Log::info("uploadOwnerFiles: the signed-in user changed; the avatar is not kept");
        return;
    }
    // A reply that names no path stored the file under the path it was sent.
    auto path = item.find("filePath");
    auto stored = path != item.end() && !path->second.empty() ? path->second : sentPath;

    m_myAvatar->setImage(image);
    m_myAvatarImg = image;
    if (auto delegate = m_delegate.lock())
        delegate->setMyAvatarImg(image);
    record.setUserIcon(stored);
    Common::showBottomToast(kUpdated);
}
