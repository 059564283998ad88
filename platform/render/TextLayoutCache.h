#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace render {

// Laid-out texts kept from one frame to the next: shaping is the dearest part of painting a screen, and a
// screen paints the same texts frame after frame. pango objects stay on the thread that made them, so each
// thread has its own cache. It is bounded, and starts afresh when full.
class TextLayoutCache {
public:
    static TextLayoutCache& forThisThread();

    // The layout stays the cache's; it lives until the next insert at least.
    PangoLayout* find(const std::string& key) const;
    // Takes the layout over.
    void insert(std::string key, PangoLayout* layout);
    // A new empty layout for drawing on the cairo context as it is transformed now. Layouts made for the same
    // scale and rotation share one pango context, which is never changed afterwards.
    PangoLayout* makeLayout(cairo_t* cairo);
    size_t size() const { return m_layouts.size(); }
    void clear() { m_layouts.clear(); }

    static constexpr size_t capacity { 1024 };

private:
    struct Unref {
        void operator()(void* object) const;
    };
    std::unordered_map<std::string, std::unique_ptr<PangoLayout, Unref>> m_layouts;
    std::unordered_map<std::string, std::unique_ptr<PangoContext, Unref>> m_contexts;
};

}
