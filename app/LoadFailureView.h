#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// What a list shows in place of its rows when it could not be loaded and has nothing to show: why, and a button
// to load again. A list that failed is never shown as an empty one. Hidden until told a failure.
class LoadFailureView : public ui::View {
public:
    static std::shared_ptr<LoadFailureView> make();

    // Shows "<what>：<why>" over the list's area, or hides the view when `why` is empty.
    void showFailure(const std::string& what, const std::string& why);
    void hideFailure() { setHidden(true); }
    std::string text() const;

    std::shared_ptr<ui::Button> reloadButton() const { return m_reloadButton; }
    // Runs when the resident taps "重新加载".
    std::function<void()> onReload;

protected:
    void layoutSubviews() override;

private:
    LoadFailureView() = default;

    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::Button> m_reloadButton;
};
