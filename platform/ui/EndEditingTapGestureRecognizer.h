#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <memory>

namespace ui {

class View;

// A page's "tap outside the fields ends editing": a single tap on the view it is on, or anywhere inside it, ends
// editing in that view's window, then runs onAction (for what else the page does on such a tap).
//
// It never takes a touch from what the finger is on. A tap that lands in a text input (a view that can become
// first responder, or one inside it) is that input's own: the recogniser fails, so the input keeps or takes the
// keyboard without the editing ending in between. Everything else still gets its touch as well, since the
// recogniser does not cancel touches in the view: a row is selected, a photo slot opens. Controls keep their
// taps anyway, as the window gives a control's own tap precedence over taps watched by its ancestors.
class EndEditingTapGestureRecognizer : public TapGestureRecognizer {
public:
    EndEditingTapGestureRecognizer();

    // Puts a new one on the view and answers it.
    static std::shared_ptr<EndEditingTapGestureRecognizer> addTo(View& view);

    void touchesBegan(const Touch& touch) override;

protected:
    void didRecognize() override;
};

}
