#pragma once

#include <string>

// What the request road needs of a screen's progress overlay. It keeps its own state so that the road
// runs without a display; a screen's overlay view follows it by overriding the hooks.
class ProgressOverlay {
public:
    enum class Mode { Indeterminate, Text };

    virtual ~ProgressOverlay() = default;

    const std::string& labelText() const { return m_labelText; }
    virtual void setLabelText(const std::string& text) { m_labelText = text; }

    Mode mode() const { return m_mode; }
    virtual void setMode(Mode mode) { m_mode = mode; }

    bool isShowing() const { return m_showing; }
    virtual void show(bool animated) { m_showing = true; }
    virtual void hide(bool animated) { m_showing = false; }
    virtual void bringToFront() { }

private:
    std::string m_labelText { "正在加载..." };
    Mode m_mode { Mode::Indeterminate };
    bool m_showing { false };
};
