#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace ui {

class ScrollView;

// The pull-to-refresh header of a list. Attach it with ScrollView::setRefreshHeader; it sits just above the
// content. Pulling the content down more than Height points and letting go starts refreshing: the header
// stays in view (the scroll view's top inset grows by Height) and onRefresh runs once, until endRefreshing.
class RefreshControl : public View {
public:
    enum class State { Idle, Pulling, Refreshing };
    static constexpr double Height = 60;

    RefreshControl();
    const char* className() const override { return "RefreshControl"; }

    std::function<void()> onRefresh;

    // Starts refreshing as a release past the threshold would; does nothing while refreshing.
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_state == State::Refreshing; }
    State state() const { return m_state; }
    // "下拉刷新", "松开立即刷新" or "正在刷新...".
    std::string stateText() const;

    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);

    void draw(GraphicsContext&) override;

private:
    friend class ScrollView;
    void attachToScrollView(ScrollView&);
    void detachFromScrollView(ScrollView&);
    void scrollViewDidScroll();
    void scrollViewDidEndDragging();
    std::shared_ptr<ScrollView> scrollView() const;
    void setState(State state);
    void applyInset(ScrollView&, bool applied);

    State m_state { State::Idle };
    bool m_insetApplied { false };
    Color m_textColor { Color::darkGray() };
};

}
