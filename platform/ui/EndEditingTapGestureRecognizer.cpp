/*
 * A tap recogniser that ends editing in its view's window. It fails as soon as a touch begins in a
 * text input, or in a view nested inside one, and it leaves the view's own touches alone.
 */
#include "platform/ui/EndEditingTapGestureRecognizer.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

    bool inTextInput(const View* view)
    {
        // Walks up the superview chain. The view itself, or any ancestor able to become first
        // responder, counts as a text input.
        for (; view; view = view->superview().get()) {
            if (view->canBecomeFirstResponder())
                return true;
        }
        return false;
    }

}

EndEditingTapGestureRecognizer::EndEditingTapGestureRecognizer() { m_cancelsTouchesInView = false; }

std::shared_ptr<EndEditingTapGestureRecognizer> EndEditingTapGestureRecognizer::addTo(View& view)
{
    auto tap = std::make_shared<EndEditingTapGestureRecognizer>();
    view.addGestureRecognizer(tap);
    return tap;
}

void EndEditingTapGestureRecognizer::touchesBegan(const Touch& touch)
{
    TapGestureRecognizer::touchesBegan(touch);
    auto* window = view() ? view()->window() : nullptr;
    // The base call has already reset the state to Possible and joined the touch, so failing here
    // also tells any recogniser waiting on this one.
    if (window && inTextInput(window->touchedView().get()))
        setState(State::Failed);
}

void EndEditingTapGestureRecognizer::didRecognize()
{
    // Editing ends before the base class runs onAction, so the action sees it already ended.
    if (auto* window = view() ? view()->window() : nullptr)
        window->endEditing(true);
    TapGestureRecognizer::didRecognize();
}

}
