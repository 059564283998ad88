#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// A popup panel: the picture "123.jpg" behind an optional title and a centred message, over a cancel
// button and, unless its text is "", another button, on a solid white card. The caller places it, sets the
// blocks and shows it over a view of its own (showOver); the cancel button takes it away again.
class WMAlertView : public ui::View {
public:
    static constexpr int cancelButtonTag = 1000;
    static constexpr int otherButtonTag = 1001;

    // An absent title or other text counts as not empty, as a missing text did on the phone: the title
    // label is made, and the other button shows, each without a text.
    static std::shared_ptr<WMAlertView> make(const ui::Rect& frame, const std::optional<std::string>& title,
        const std::string& message, const std::string& cancel, const std::optional<std::string>& other);

    const char* className() const override { return "WMAlertView"; }

    // Shows the panel at its frame over the whole of page, on a backdrop that dims the page and takes its taps,
    // so that nothing of the page shows through or answers while the panel stands. Taking the panel away (its
    // cancel button, removeFromSuperview) takes the backdrop with it.
    void showOver(ui::View& page);
    std::shared_ptr<ui::View> backdrop() const { return m_backdrop.lock(); }
    void didMoveToSuperview() override;

    // Run by the cancel button before the panel removes itself.
    void setQuxiaoBlock(std::function<void()> block) { m_quxiaoBlock = std::move(block); }
    // Run by the other button; the panel stays.
    void setLookBaojiaBlock(std::function<void()> block) { m_lookBaojiaBlock = std::move(block); }

    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    // Null when the title was "".
    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<ui::Label> messageLabel() const { return m_messageLabel; }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<ui::Button> otherButton() const { return m_otherButton; }
    const std::optional<std::string>& otherStr() const { return m_otherStr; }

    void layoutSubviews() override;

private:
    explicit WMAlertView(const ui::Rect& frame);
    void build(const std::optional<std::string>& title, const std::string& message, const std::string& cancel,
        const std::optional<std::string>& other);
    std::shared_ptr<ui::Button> makeButton(
        const std::string& title, const ui::Color& background, const ui::Color& titleColor, int tag);
    void buttonAction(int tag);

    std::function<void()> m_quxiaoBlock;
    std::function<void()> m_lookBaojiaBlock;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_messageLabel;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_otherButton;
    std::optional<std::string> m_otherStr;
    std::weak_ptr<ui::View> m_backdrop;
};
