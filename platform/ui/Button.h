#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include <map>
#include <string>

namespace ui {

class ImageView;
class Label;

// The phone's custom button: per-state title, title colour, image and background image. A state with no
// value of its own shows the normal state's. The image and title sit side by side (image first), centred
// within the content insets, in an image view and a label that it lays out itself.
class Button : public Control {
public:
    using Control::Control;
    static std::shared_ptr<Button> make(const Rect& frame = {});

    const char* className() const override { return "Button"; }

    void setTitle(const std::string& title, unsigned state = Normal);
    std::string title(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state = Normal);
    Color titleColor(unsigned state) const; // white unless set, as on the phone's custom button
    void setImage(const Image& image, unsigned state = Normal);
    Image image(unsigned state) const;
    void setBackgroundImage(const Image& image, unsigned state = Normal);
    Image backgroundImage(unsigned state) const;

    std::string currentTitle() const { return title(state()); }
    Color currentTitleColor() const { return titleColor(state()); }
    Image currentImage() const { return image(state()); }
    Image currentBackgroundImage() const { return backgroundImage(state()); }

    // Made on first use; the label's font, lines and line breaks are the title's.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    // These move the title or image by half the difference of opposite insets, as on the phone.
    EdgeInsets titleEdgeInsets() const { return m_titleEdgeInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return m_imageEdgeInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext&) override;

protected:
    void stateDidChange() override;

private:
    template<class T>
    static T valueFor(const std::map<unsigned, T>& values, unsigned state, T fallback);
    Font titleFont() const;
    Size imageSizeWithin(Size room) const;
    Size titleSizeWithin(double width) const;
    void updateContent();

    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, Image> m_images;
    std::map<unsigned, Image> m_backgroundImages;
    EdgeInsets m_contentEdgeInsets;
    EdgeInsets m_titleEdgeInsets;
    EdgeInsets m_imageEdgeInsets;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
};

}
