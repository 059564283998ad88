#pragma once

namespace ui {
class Image;
}

// Told by the profile page after a new avatar has been stored on the server.
class SetMyAvatarImgDelegate {
public:
    virtual ~SetMyAvatarImgDelegate() = default;
    virtual void setMyAvatarImg(const ui::Image& image) = 0;
};
