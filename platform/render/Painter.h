#pragma once

#include "platform/render/CairoContext.h"

namespace ui {
class View;
}

namespace render {

// Paints a view tree on a cairo context: for each visible view its background, its clip, its own drawing,
// its subviews in order and its border on top, with the view's alpha applied to the whole subtree.
class Painter {
public:
    explicit Painter(CairoContext& context)
        : m_context(context)
    {
    }

    // Paints the view with its top-left corner at the context's origin, whatever its frame's origin.
    void paint(ui::View& view);

    // Views painted and subtrees skipped as outside the clip by the last paint; for tests and benchmarks.
    size_t paintedCount() const { return m_painted; }
    size_t skippedCount() const { return m_skipped; }
    // The group surfaces kept on this thread for translucent views, one per depth of nesting reached.
    static size_t groupSurfacesKept();
    // A window's frame: begins before it is painted. What this thread's painting keeps for the next frame
    // (group surfaces, scaled and halved copies of pictures) that the last frame did not use can be let go.
    static void frameBegins();
    static void letGoOfWhatTheLastFrameDidNotUse();

private:
    void paintView(ui::View& view);
    bool reaches(const ui::View& view, const ui::Rect& area) const;

    CairoContext& m_context;
    size_t m_painted { 0 };
    size_t m_skipped { 0 };
};

}
