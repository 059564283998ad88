#pragma once

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Carousel;
class ImageView;
}

// The banner strip at the head of the home page and the other hubs: the slides' pictures in a carousel that
// turns every 4 seconds, each shown as a placeholder until every picture of the load has arrived. A tap
// reports the picture's index.
class FirstHeaderView : public ui::CollectionReusableView {
public:
    static constexpr double kAutoScrollSeconds { 4 };
    // The placeholder of each picture while it loads; defaultImgName serves only the empty carousel.
    static inline const std::string kSlidePlaceholder { "AdSlideDefaultImg" };

    // As loaded from its layout.
    static std::shared_ptr<FirstHeaderView> make();
    ~FirstHeaderView() override;

    const char* className() const override { return "FirstHeaderView"; }

    const std::string& defaultImgName() const { return m_defaultImgName; }
    void setDefaultImgName(const std::string& name);
    std::function<void(long index)> adImgClickBlock;
    void setAdImgClickBlock(std::function<void(long index)> block) { adImgClickBlock = std::move(block); }

    // Shows the pictures of these paths, cancelling the downloads of the previous load that are still running.
    void loadHeaderData(const std::vector<std::string>& paths);
    void cycleBannerReload();
    void cycleBannerReloadOnMainThread() { cycleBannerReload(); }

    // The address of a picture path: a path that already holds the file server's address is used as it is.
    static std::string pictureURL(const std::string& path);

    std::shared_ptr<ui::Carousel> cycleBannerView() const { return m_cycleBannerView; }
    std::shared_ptr<ui::ImageView> bottomLine() const { return m_bottomLine; }
    const std::vector<ui::Image>& adImageArray() const { return m_adImageArray; }
    size_t imageDownUrlNumber() const { return m_imageDownUrlNumber; }
    size_t imageDownUrlCount() const { return m_imageDownUrlCount; }
    // Times the carousel was given the pictures; for tests of the reload rule.
    int carouselReloads() const { return m_carouselReloads; }

    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;

protected:
    FirstHeaderView();
    void awakeFromNib();

private:
    void downloadFinished(uint64_t load, size_t index, const ui::Image& image);
    void cancelDownloads();

    std::shared_ptr<ui::Carousel> m_cycleBannerView;
    std::shared_ptr<ui::ImageView> m_bottomLine;
    std::vector<ui::Image> m_adImageArray;
    std::vector<uint64_t> m_adImageOperateArray;
    size_t m_imageDownUrlNumber { 0 };
    size_t m_imageDownUrlCount { 0 };
    std::string m_defaultImgName;
    // Completions of an earlier load are dropped.
    uint64_t m_load { 0 };
    int m_carouselReloads { 0 };
};
