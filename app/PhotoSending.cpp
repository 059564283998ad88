#include "app/PhotoSending.h"

#include "app/BaseViewController.h"

void PhotoSending::send(const std::shared_ptr<BaseViewController>& page, const ui::Image& photo,
    const std::string& module, const std::string& operation, const std::string& recordId, Done done, Failed failed)
{
    auto fileId = BaseViewController::newFileId();
    // The upload encodes the photo from its pixels: nothing of the file it came from (its location among the
    // rest of its metadata) leaves the phone.
    page->uploadImageWithUrl(
        "filemanager", "FileUploadAndDownloadServlet", fileId, photo,
        [page, module, operation, recordId, fileId, done, failed](const std::string&) {
            page->uploadImgPathToServer(
                module, operation, recordId, fileId, [done](const std::string&) { done(); },
                RequestFailure::said([failed](const RequestError& error) { failed(Step::Register, error); }));
        },
        RequestFailure::said([failed](const RequestError& error) { failed(Step::Upload, error); }));
}
