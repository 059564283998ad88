/*
 * Keeps the form's images and, in the same order, a registered flag for each, and sends the
 * unregistered ones one at a time. Every change to the list bumps m_generation. sendPending
 * captures that value and refuses to mark a slot when the answer belongs to an older list. Each
 * successful answer marks its slot and calls sendPending again, which picks the next unregistered
 * slot or runs done when none is left.
 */
#include "orders/aftersale/AfterSalePhotos.h"

#include "app/BaseViewController.h"

#include <algorithm>

size_t AfterSalePhotos::registeredCount() const
{
    return static_cast<size_t>(std::count(m_registered.begin(), m_registered.end(), true));
}

void AfterSalePhotos::set(std::vector<ui::Image> images)
{
    m_images.clear();
    for (auto& image : images) {
        // Empty images are skipped and take no slot: from five images with the second one empty,
        // the first, third and fourth are kept.
        if (m_images.size() < MaxPhotos && !image.isEmpty())
            m_images.push_back(std::move(image));
    }
    m_registered.assign(m_images.size(), false);
    ++m_generation;
}

bool AfterSalePhotos::add(const ui::Image& image)
{
    if (image.isEmpty() || m_images.size() >= MaxPhotos)
        return false;
    m_images.push_back(image);
    m_registered.push_back(false);
    ++m_generation;
    return true;
}

bool AfterSalePhotos::remove(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_images.size())
        return false;
    m_images.erase(m_images.begin() + index);
    m_registered.erase(m_registered.begin() + index);
    ++m_generation;
    return true;
}

void AfterSalePhotos::sendPending(const std::shared_ptr<BaseViewController>& page, const std::string& module,
    const std::string& operation, const std::string& recordId, PhotoSending::Done done, PhotoSending::Failed failed)
{
    auto next = std::find(m_registered.begin(), m_registered.end(), false);
    if (next == m_registered.end()) {
        done();
        return;
    }
    auto index = static_cast<size_t>(next - m_registered.begin());
    auto generation = m_generation;
    // The form owns this list and outlives the exchange (the request road keeps the page alive).
    PhotoSending::send(
        page, m_images[index], module, operation, recordId,
        [this, page, module, operation, recordId, index, generation, done, failed] {
            if (generation != m_generation) {
                failed(PhotoSending::Step::Register, RequestError { RequestError::Kind::Refused, 0, "photos changed" });
                return;
            }
            m_registered[index] = true;
            sendPending(page, module, operation, recordId, done, failed);
        },
        failed);
}
