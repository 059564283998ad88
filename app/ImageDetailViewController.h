#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

// Hears which photo the viewer is about to delete.
class ImageDetailViewDelegate {
public:
    virtual ~ImageDetailViewDelegate() = default;
    // index: the photo's place in the viewer's list as it is before the removal, from 0.
    virtual void clickDel(int index) = 0;
};

// Pages through the photos a form has picked, one full page each, stretched to the page; "删除" removes the
// photo on show at once, after telling the delegate, and the viewer leaves when none is left.
class ImageDetailViewController : public BaseViewController, public ui::ScrollViewDelegate {
public:
    std::string className() const override { return "ImageDetailViewController"; }

    // A copy: later changes on either side are not seen by the other.
    void setImageDetail(const std::vector<ui::Image>& images) { m_imgArray = images; }
    const std::vector<ui::Image>& imgArray() const { return m_imgArray; }
    std::shared_ptr<ImageDetailViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ImageDetailViewDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<ui::ScrollView> scroll() const { return m_scroll; }
    int currentSelectedPage() const { return m_currentSelectedPage; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // "删除".
    void navBarRightItemClick() override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    void layoutPhotos();

    std::vector<ui::Image> m_imgArray;
    std::shared_ptr<ui::ScrollView> m_scroll;
    int m_currentSelectedPage { 0 };
    std::weak_ptr<ImageDetailViewDelegate> m_delegate;
};
