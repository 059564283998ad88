/*
 * Builds the picker's screen: a bar with a title and cancel button, then a thumbnail grid for the
 * library sources or a preview and shutter for the camera. Picking and cancelling go through the
 * delegate while one is still alive, else the picker dismisses itself. photos() gathers the
 * library folder's pictures and then the app's album, each sorted by path. Button and tap closures
 * hold the controller weakly, and calls that reach the delegate hold it strongly for their length.
 */
#include "platform/media/ImagePickerController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/media/Camera.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>

namespace media {

namespace {

    constexpr double barHeight = 64;

    bool isPicture(const std::filesystem::path& file)
    {
        // Compared lower-cased, so ".JPG" and ".Png" qualify; other formats are never listed.
        auto extension = file.extension().string();
        std::transform(
            extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
    }

    // The pictures of a folder. The album is the app's own: a link there is no picture of it, wherever it leads.
    void addPictures(
        const std::filesystem::path& folder, std::vector<std::filesystem::path>& out, bool followLinks = true)
    {
        std::error_code error;
        std::vector<std::filesystem::path> found;
        // With the error-code overload a folder that cannot be opened gives no pictures instead of
        // throwing.
        for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
            // Without following links, a symbolic link reports as a link, not a regular file, so
            // it is skipped.
            auto type = followLinks ? entry.status(error).type() : entry.symlink_status(error).type();
            if (type == std::filesystem::file_type::regular && isPicture(entry.path()))
                found.push_back(entry.path());
        }
        // Sorted per folder and appended, so the library's pictures always come before the
        // album's.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }

}

void ImagePickerControllerDelegate::didFinishPickingImage(ImagePickerController& picker, const ui::Image&)
{
    picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

bool ImagePickerController::isSourceTypeAvailable(SourceType type)
{
    return type != SourceType::Camera || Camera::isAvailable();
}

bool ImagePickerController::setSourceType(SourceType type)
{
    if (!isSourceTypeAvailable(type)) {
        foundation::Log::warning("ImagePickerController: the camera is not available");
        return false;
    }
    m_sourceType = type;
    return true;
}

void ImagePickerController::pick(const ui::Image& image)
{
    if (image.isEmpty())
        return;
    // Held for the call: the delegate usually dismisses the picker, which may drop the last owner.
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->didFinishPickingImage(*this, image);
    else
        dismissViewController(true);
}

bool ImagePickerController::pickFile(const std::filesystem::path& file)
{
    auto image = ui::Image::fromFile(file);
    if (image.isEmpty())
        return false;
    pick(image);
    return true;
}

void ImagePickerController::cancel()
{
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->didCancel(*this);
    else
        dismissViewController(true);
}

std::vector<std::filesystem::path> ImagePickerController::photos() const
{
    std::vector<std::filesystem::path> files;
    // Only the photo library reads the configured folder, falling back to DemoPhotos among the
    // resources; the saved-photos album skips it.
    if (m_sourceType == SourceType::PhotoLibrary) {
        auto folder = foundation::Settings::shared().get("photo_library_dir");
        addPictures(folder ? std::filesystem::path(*folder) : ui::Image::resourceDirectory() / "DemoPhotos", files);
    }
    // The album is added for both library sources and not for the camera, which therefore lists
    // nothing.
    if (m_sourceType != SourceType::Camera)
        addPictures(PhotoAlbum::folder(), files, false);
    return files;
}

void ImagePickerController::loadView()
{
    auto size = ui::Window::screenSize();
    auto root = ui::make<ui::View>(ui::Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(ui::Color::whiteColor());

    auto bar = ui::make<ui::View>(ui::Rect(0, 0, size.width, barHeight));
    bar->setBackgroundColor(ui::Color::white(0.97));
    auto title = ui::make<ui::Label>(ui::Rect(80, 20, size.width - 160, 44));
    // The camera source gets one title, both library sources the other.
    title->setText(m_sourceType == SourceType::Camera ? "相机" : "照片");
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    auto cancelButton = ui::Button::make(ui::Rect(size.width - 70, 20, 60, 44));
    cancelButton->setTitle("取消");
    cancelButton->setTitleColor(ui::Color::tint());
    // Captured weakly, so the button never keeps the controller alive, and a tap after it is gone
    // does nothing.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    cancelButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto picker = weak.lock())
            picker->cancel();
    });
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    // The camera layout replaces the grid; both start below the 64-point bar.
    if (m_sourceType == SourceType::Camera)
        addCamera(*root, barHeight);
    else
        addLibrary(*root, barHeight);
    setView(root);
}

void ImagePickerController::addLibrary(ui::View& root, double top)
{
    auto size = root.frame().size;
    auto scroll = ui::make<ui::ScrollView>(ui::Rect(0, top, size.width, size.height - top));
    constexpr int columns = 4;
    constexpr double gap = 2;
    // For a 320-wide screen: (320 - 2 * 5) / 4 = 77.5 per side, leaving a 2-point gap at each edge
    // and between columns.
    double side = (size.width - gap * (columns + 1)) / columns;
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    auto files = photos();
    for (size_t i = 0; i < files.size(); ++i) {
        // Picture 5 of that grid sits in column 1, row 1: x = y = 2 + 79.5 = 81.5.
        double x = gap + (i % columns) * (side + gap);
        double y = gap + (i / columns) * (side + gap);
        auto thumbnail = ui::make<ui::ImageView>(ui::Rect(x, y, side, side));
        // Each thumbnail decodes its file here; a file that fails shows an empty view, and its tap
        // calls pickFile, which then returns false and picks nothing.
        thumbnail->setImage(ui::Image::fromFile(files[i]));
        thumbnail->setContentMode(ui::ContentMode::ScaleAspectFill);
        thumbnail->setClipsToBounds(true);
        thumbnail->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->onAction = [weak, file = files[i]](ui::GestureRecognizer&) {
            if (auto picker = weak.lock())
                picker->pickFile(file);
        };
        thumbnail->addGestureRecognizer(tap);
        scroll->addSubview(thumbnail);
    }
    // Rounds up: 5 files make 2 rows and a content height of 2 + 2 * 79.5 = 161.
    size_t rows = (files.size() + columns - 1) / columns;
    scroll->setContentSize({ size.width, gap + rows * (side + gap) });
    root.addSubview(scroll);
}

void ImagePickerController::addCamera(ui::View& root, double top)
{
    auto size = root.frame().size;
    // Leaves 90 points at the bottom for the 70-point shutter, which sits 10 points above the
    // bottom edge.
    auto preview = ui::make<ui::ImageView>(ui::Rect(0, top, size.width, size.height - top - 90));
    preview->setBackgroundColor(ui::Color::black());
    preview->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The preview is set once and does not follow later scene changes; the shutter reads the scene
    // again at tap time.
    preview->setImage(Camera::scene());
    root.addSubview(preview);

    auto shutter = ui::Button::make(ui::Rect((size.width - 70) / 2, size.height - 80, 70, 70));
    shutter->setTitle("拍照");
    shutter->setTitleColor(ui::Color::black());
    shutter->setBackgroundColor(ui::Color::white(0.9));
    // Half the 70-point side, which rounds the button into a circle.
    shutter->setCornerRadius(35);
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    shutter->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto picker = weak.lock())
            picker->pick(Camera::scene());
    });
    root.addSubview(shutter);
}

}
