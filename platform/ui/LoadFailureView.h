#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class Button;
class Label;

// What stands where a page's or a list's content would be when loading it failed: the failure text and a
// "重新加载" button that runs onRetry.
class LoadFailureView : public View {
public:
    LoadFailureView();
    const char* className() const override { return "LoadFailureView"; }

    std::function<void()> onRetry;

    void setText(const std::string& text);
    // Shows "<what>：<why>" (what failed to load, and why), or hides the view when why is empty.
    void showFailure(const std::string& what, const std::string& why);
    void hideFailure() { setHidden(true); }
    std::string text() const;
    std::shared_ptr<Label> textLabel() const { return m_label; }
    std::shared_ptr<Button> retryButton() const { return m_retry; }

    void layoutSubviews() override;

private:
    void attachParts();

    std::shared_ptr<Label> m_label;
    std::shared_ptr<Button> m_retry;
};

}
