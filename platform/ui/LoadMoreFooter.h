#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace ui {

class ScrollView;

// The load-more footer of a list. Attach it with ScrollView::setLoadMoreFooter; it sits just below the
// content and adds its height to the scroll view's bottom inset. When it comes fully into view (or, with
// content shorter than the view, when a drag upwards ends) it starts loading and onLoadMore runs once,
// until endLoading. After setNoMoreData(true) it never loads until setNoMoreData(false). A hidden footer
// doesn't load. After setFailed it shows the failure and loads again (onRetry, else onLoadMore) only when
// tapped or dragged up, never by itself.
class LoadMoreFooter : public View {
public:
    enum class State { Idle, Loading, NoMoreData, Failed };
    static constexpr double Height = 44;

    LoadMoreFooter();
    const char* className() const override { return "LoadMoreFooter"; }

    std::function<void()> onLoadMore;
    // What loads again after a failure; onLoadMore when unset.
    std::function<void()> onRetry;

    // Starts loading when idle.
    void beginLoading();
    void endLoading();
    bool isLoading() const { return m_state == State::Loading; }
    // Also ends loading.
    void setNoMoreData(bool noMoreData);
    bool hasNoMoreData() const { return m_state == State::NoMoreData; }
    // Also ends loading. The text says what failed; setNoMoreData, or a retry, leaves the failure.
    void setFailed(const std::string& failureText);
    bool hasFailed() const { return m_state == State::Failed; }
    // Starts loading again after a failure.
    void retry();
    State state() const { return m_state; }
    // "上拉加载更多", "正在加载...", "没有更多数据了", or the failure with "点击重新加载".
    std::string stateText() const;

    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);

    void draw(GraphicsContext&) override;
    void touchesEnded(const Touch&) override;

private:
    friend class ScrollView;
    void attachToScrollView(ScrollView&);
    void detachFromScrollView(ScrollView&);
    void scrollViewDidScroll();
    void scrollViewDidEndDragging(Point translation);
    std::shared_ptr<ScrollView> scrollView() const;
    void setState(State state);

    State m_state { State::Idle };
    std::string m_failureText;
    Color m_textColor { Color::darkGray() };
};

}
