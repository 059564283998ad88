#pragma once

#include "app/PhotoSending.h"
#include "platform/ui/Image.h"

#include <memory>
#include <string>
#include <vector>

class BaseViewController;

// The photos of an after-sale form in slot order, each with whether it is already registered under the
// form's record id. A retry sends only the photos not registered yet, so the record never holds a photo twice.
class AfterSalePhotos {
public:
    static constexpr size_t MaxPhotos = 3;

    const std::vector<ui::Image>& images() const { return m_images; }
    size_t size() const { return m_images.size(); }
    size_t registeredCount() const;
    bool isRegistered(size_t index) const { return index < m_registered.size() && m_registered[index]; }

    // Keeps at most MaxPhotos non-empty images, none registered.
    void set(std::vector<ui::Image> images);
    bool add(const ui::Image& image);
    bool remove(int index);

    // Sends the photos not registered yet, one after the other, each uploaded and then registered under the
    // record id with the operation. `done` runs after the last; `failed` at the first failure, with the
    // photos registered so far marked.
    void sendPending(const std::shared_ptr<BaseViewController>& page, const std::string& module,
        const std::string& operation, const std::string& recordId, PhotoSending::Done done,
        PhotoSending::Failed failed);

private:
    std::vector<ui::Image> m_images;
    std::vector<bool> m_registered;
    // Bumped by every change of the list, so that an answer for a list that has changed marks nothing.
    unsigned m_generation { 0 };
};
