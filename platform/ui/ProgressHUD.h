#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class ProgressHUDMode { Indeterminate, Text };

// The modal progress overlay: a dark rounded box with a spinner and a label, centred over its parent.
// While it shows it covers the parent and takes every touch. It starts invisible (alpha 0): show() brings
// it up; hide() takes it away and then calls onHidden (and removes it when removeFromSuperViewOnHide),
// even when it was never shown, as on the platform.
class ProgressHUD : public View {
public:
    ProgressHUD();
    explicit ProgressHUD(const Rect& frame);
    // Sized to cover the view; the caller adds it.
    explicit ProgressHUD(const std::shared_ptr<View>& view);
    ~ProgressHUD() override;

    // Makes an overlay over the view, adds and shows it; it removes itself when hidden.
    static std::shared_ptr<ProgressHUD> showOnView(const std::shared_ptr<View>& view, bool animated);
    // Hides (and removes) the topmost overlay over the view; false when there is none.
    static bool hideForView(const std::shared_ptr<View>& view, bool animated);

    const char* className() const override { return "ProgressHUD"; }

    // The delegate's "was hidden" call.
    std::function<void(ProgressHUD&)> onHidden;

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    const std::string& labelText() const { return m_labelText; }
    void setLabelText(const std::string& text);
    const std::string& detailsText() const { return m_detailsText; }
    void setDetailsText(const std::string& text);
    // Alpha of the dark box.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    Font labelFont() const { return m_labelFont; }
    void setLabelFont(const Font& font);
    Color labelColor() const { return m_labelColor; }
    void setLabelColor(const Color& color);
    Font detailsLabelFont() const { return m_detailsLabelFont; }
    void setDetailsLabelFont(const Font& font);
    Color detailsLabelColor() const { return m_detailsLabelColor; }
    void setDetailsLabelColor(const Color& color);
    bool dimBackground() const { return m_dimBackground; }
    void setDimBackground(bool dim);
    // Space between the box's edge and its content, and the box's shift down from the centre.
    double margin() const { return m_margin; }
    void setMargin(double margin);
    double yOffset() const { return m_yOffset; }
    void setYOffset(double offset);
    bool removeFromSuperViewOnHide() const { return m_removeFromSuperViewOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeFromSuperViewOnHide = remove; }

    bool isShowing() const { return m_showing; }
    void show(bool animated);
    void hide(bool animated);
    // Hides after the delay, by a timer on the main run loop; showing again in between cancels it.
    void hide(bool animated, double afterDelaySeconds);

    // Where the box is drawn, in bounds coordinates.
    Rect boxRect() const;

    void draw(GraphicsContext&) override;

protected:
    void didMoveToSuperview() override;

private:
    void coverSuperview();
    void done();
    void cancelDelayedHide();

    ProgressHUDMode m_mode { ProgressHUDMode::Indeterminate };
    std::string m_labelText;
    std::string m_detailsText;
    double m_opacity { 0.8 };
    Font m_labelFont { Font::boldSystemFont(16) };
    Color m_labelColor { Color::whiteColor() };
    Font m_detailsLabelFont { Font::boldSystemFont(12) };
    Color m_detailsLabelColor { Color::whiteColor() };
    bool m_dimBackground { false };
    double m_margin { 20 };
    double m_yOffset { 0 };
    bool m_removeFromSuperViewOnHide { false };
    bool m_showing { false };
    int m_generation { 0 };
    std::shared_ptr<foundation::Timer> m_hideTimer;
};

}
