#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class KWBCycleScrollView;

// Feeds a wheel: how many values it cycles through, and a view one row high for each.
class KWBCycleScrollViewDatasource {
public:
    virtual ~KWBCycleScrollViewDatasource() = default;
    virtual long numberOfPages(KWBCycleScrollView&) = 0;
    virtual std::shared_ptr<ui::View> pageAtIndex(long index, KWBCycleScrollView&) = 0;
};

// Every method is optional.
class KWBCycleScrollViewDelegate {
public:
    virtual ~KWBCycleScrollViewDelegate() = default;
    // After every movement of the wheel and when it comes to rest.
    virtual void scrollviewDidChangeNumber() { }
    // Part of the protocol for wheels that answer taps and clocks; the wheel itself sends neither.
    virtual void didClickPage(KWBCycleScrollView&, long index) { }
    virtual void setCurrentTime(const std::string& time) { }
};

// An endless vertical wheel of five visible rows. Its inner scroll view holds seven rows and rests one row
// down, so that a drag of a whole row either way moves the wheel one value and recentres it; the middle
// visible row is the chosen value, page currentPage() + 2.
class KWBCycleScrollView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr int visibleRows = 5;
    static constexpr int loadedRows = 7;

    static std::shared_ptr<KWBCycleScrollView> make(const ui::Rect& frame);

    const char* className() const override { return "KWBCycleScrollView"; }

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    long currentPage() const { return m_currentPage; }
    // Does not reload.
    void setCurrentSelectPage(long page) { m_currentPage = page; }
    long totalPages() const { return m_totalPages; }

    std::weak_ptr<KWBCycleScrollViewDatasource> datasource() const { return m_datasource; }
    // Sets the data source and reloads.
    void setDataource(std::weak_ptr<KWBCycleScrollViewDatasource> datasource);
    std::weak_ptr<KWBCycleScrollViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<KWBCycleScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void reloadData();
    // Styles the five rows from row `page` of the scroll view on: small and pale at the edges, large and
    // white in the middle.
    static void setAfterScrollShowView(ui::ScrollView& scrollView, int page);

    // Any index taken into 0 ..< count; 0 when there is nothing to cycle through.
    static long wrap(long index, long count);

    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;

private:
    explicit KWBCycleScrollView(const ui::Rect& frame);
    void setUp();
    void loadData();
    double rowHeight() const { return bounds().height() / visibleRows; }
    void settle();
    void tellDelegate();

    std::shared_ptr<ui::ScrollView> m_scrollView;
    long m_currentPage { 0 };
    long m_totalPages { 0 };
    std::weak_ptr<KWBCycleScrollViewDatasource> m_datasource;
    std::weak_ptr<KWBCycleScrollViewDelegate> m_delegate;
    std::vector<std::shared_ptr<ui::View>> m_curViews;
    // Recentring while loading moves the content; that is not a movement of the wheel.
    bool m_loading { false };
};
