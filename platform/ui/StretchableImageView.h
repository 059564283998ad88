#pragma once

#include "platform/ui/ImageView.h"

#include <vector>

namespace ui {

// An image view whose picture stretches as the phone's stretchable images do: the left and top caps and
// what lies right of and below the one column and row after them keep their size, only that column and
// row stretch. A speech bubble's tail and corners stay as drawn however long the message. Caps are in
// points; a cap of 0 scales that direction as a whole.
class StretchableImageView : public ImageView {
public:
    using ImageView::ImageView;

    const char* className() const override { return "StretchableImageView"; }

    Size caps() const { return m_caps; }
    void setCaps(Size caps);

    // Where each part of a picture of imageSize goes in a view of viewSize: the source and target
    // spans along one direction, at most three (cap, stretched line, far edge), empty ones left out.
    struct Span {
        double from, length, to, toLength;
    };
    static std::vector<Span> spans(double imageLength, double cap, double viewLength);

    void draw(GraphicsContext& context) override;

private:
    static Image part(const Image& picture, int x, int y, int width, int height);

    Size m_caps {};
};

}
