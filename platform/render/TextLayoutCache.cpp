#include "platform/render/TextLayoutCache.h"

#include <pango/pango.h>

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
    if (m_layouts.size() >= capacity)
        m_layouts.clear();
    m_layouts.insert_or_assign(std::move(key), std::unique_ptr<PangoLayout, Unref>(layout));
}

void TextLayoutCache::Unref::operator()(PangoLayout* layout) const { g_object_unref(layout); }

}
