#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

namespace ui {

// The gdk-pixbuf functions the GIF decoder calls, each spelt without its "gdk_pixbuf_" prefix.
// clang-format off
#define BRELLISK_PIXBUF_FUNCTIONS(X)                                                                            \
    X(get_width) X(get_height) X(get_n_channels) X(get_has_alpha) X(get_rowstride) X(get_bits_per_sample)      \
    X(read_pixels) X(loader_new_with_type) X(loader_write) X(loader_close) X(loader_get_animation)             \
    X(animation_get_iter) X(animation_iter_get_pixbuf) X(animation_iter_get_delay_time)                        \
    X(animation_iter_advance)
// clang-format on

// gdk-pixbuf, loaded by the first GIF decoded. It brings GIO, GModule, libmount, libblkid and libselinux
// with it, which no other part of the app uses; only the door's animations are GIFs.
class PixbufLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded. Safe from any thread.
    static const PixbufLibrary* load(std::string& error);

#define BRELLISK_PIXBUF_MEMBER(name) decltype(&::gdk_pixbuf_##name) name { nullptr };
    BRELLISK_PIXBUF_FUNCTIONS(BRELLISK_PIXBUF_MEMBER)
#undef BRELLISK_PIXBUF_MEMBER
};

}
