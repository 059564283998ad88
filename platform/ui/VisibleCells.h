#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// The cells a table or collection view shows, by index path. Only the rows or items in view have cells.
template<typename Cell>
class VisibleCells {
public:
    using Map = std::map<IndexPath, std::shared_ptr<Cell>>;

    std::shared_ptr<Cell> cellAt(const IndexPath& indexPath) const
    {
        auto found = m_cells.find(indexPath);
        return found == m_cells.end() ? nullptr : found->second;
    }

    std::optional<IndexPath> indexPathOf(const Cell& cell) const
    {
        for (auto& [indexPath, visible] : m_cells) {
            if (visible.get() == &cell)
                return indexPath;
        }
        return std::nullopt;
    }

    std::vector<std::shared_ptr<Cell>> cells() const
    {
        std::vector<std::shared_ptr<Cell>> cells;
        cells.reserve(m_cells.size());
        for (auto& [indexPath, cell] : m_cells)
            cells.push_back(cell);
        return cells;
    }

    std::vector<IndexPath> indexPaths() const
    {
        std::vector<IndexPath> indexPaths;
        indexPaths.reserve(m_cells.size());
        for (auto& [indexPath, cell] : m_cells)
            indexPaths.push_back(indexPath);
        return indexPaths;
    }

    typename Map::const_iterator begin() const { return m_cells.begin(); }
    typename Map::const_iterator end() const { return m_cells.end(); }

    // Leaves no cell visible; the caller recycles the ones returned.
    Map takeAll() { return std::exchange(m_cells, {}); }

    // A cell the data source hands out again leaves the index path it showed before.
    void forget(const std::shared_ptr<Cell>& cell)
    {
        std::erase_if(m_cells, [&](auto& entry) { return entry.second == cell; });
    }

    // Shows cells at the wanted index paths and frames: a cell already there only moves, the others go to
    // recycle(cell), and make(indexPath, frame) gives a cell (or null) for each index path that has none. A
    // cell being recycled is no longer visible, and neither are the ones not yet looked at.
    template<typename Recycle, typename Make>
    void retile(const std::map<IndexPath, Rect>& wanted, Recycle&& recycle, Make&& make)
    {
        for (auto& [indexPath, cell] : std::exchange(m_cells, {})) {
            if (wanted.contains(indexPath))
                m_cells.emplace(indexPath, cell);
            else
                recycle(cell);
        }
        for (auto& [indexPath, frame] : wanted) {
            if (auto found = m_cells.find(indexPath); found != m_cells.end()) {
                found->second->setFrame(frame);
                continue;
            }
            if (auto cell = make(indexPath, frame))
                m_cells[indexPath] = cell;
        }
    }

private:
    Map m_cells;
};

}
