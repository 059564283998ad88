/*
 * Starts at screen size with a white background, and runs the owner's layout callback whenever its
 * frame is set or it is laid out, before the base layout.
 */
#include "platform/ui/ContainerView.h"

#include "platform/ui/Window.h"

namespace ui {

namespace {

    Rect screenBounds()
    {
        auto size = Window::screenSize();
        return { 0, 0, size.width, size.height };
    }

}

ContainerView::ContainerView(std::function<void()> layoutContent)
    : View(screenBounds())
    , m_layoutContent(std::move(layoutContent))
{
    setBackgroundColor(Color::whiteColor());
}

void ContainerView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    // Null once forgetOwner has run, and then nothing is called.
    if (m_layoutContent)
        m_layoutContent();
}

void ContainerView::layoutSubviews()
{
    if (m_layoutContent)
        m_layoutContent();
    View::layoutSubviews();
}

}
