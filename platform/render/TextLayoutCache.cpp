/*
 * Keeps laid-out pango texts for each thread under string keys chosen by the caller, along with
 * pango contexts keyed by the cairo transform. find and insert serve the texts. makeLayout gives a
 * new layout on a context shared by all layouts made under the same linear transform.
 */
#include "platform/render/TextLayoutCache.h"

#include "platform/ui/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

namespace render {

TextLayoutCache& TextLayoutCache::forThisThread()
{
    thread_local TextLayoutCache cache;
    return cache;
}

PangoLayout* TextLayoutCache::find(const std::string& key) const
{
    auto found = m_layouts.find(key);
    return found == m_layouts.end() ? nullptr : found->second.get();
}

void TextLayoutCache::insert(std::string key, PangoLayout* layout)
{
    // Reaching capacity drops every stored layout at once rather than one. A duplicate key
    // replaces and releases the older layout.
    if (m_layouts.size() >= capacity)
        m_layouts.clear();
    m_layouts.insert_or_assign(std::move(key), std::unique_ptr<PangoLayout, Unref>(layout));
}

PangoLayout* TextLayoutCache::makeLayout(cairo_t* cairo)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    const double numbers[] { matrix.xx, matrix.yx, matrix.xy, matrix.yy };
    // Only the four linear entries go into the key, as raw bytes. Translation is left out, so
    // contexts differ by scale and rotation alone.
    std::string key(reinterpret_cast<const char*>(numbers), sizeof numbers);
    auto found = m_contexts.find(key);
    if (found == m_contexts.end()) {
        // Layouts hold their own reference, so dropping the contexts leaves them working.
        if (m_contexts.size() >= 16)
            m_contexts.clear();
        PangoContext* context = pango_cairo_create_context(cairo);
        ui::PangoTextMeasurer::prepareContext(context);
        found = m_contexts.emplace(std::move(key), std::unique_ptr<PangoContext, Unref>(context)).first;
    }
    return pango_layout_new(found->second.get());
}

void TextLayoutCache::Unref::operator()(void* object) const { g_object_unref(object); }
}
