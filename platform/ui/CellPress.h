#pragma once

#include <memory>
#include <utility>

namespace ui {

// The cell a touch is pressing in a table or collection view: it is highlighted while the finger stays on it,
// and only the touch that pressed it may select it when it ends.
template<typename Cell>
class CellPress {
public:
    void begin(Cell& cell)
    {
        m_cell = std::static_pointer_cast<Cell>(cell.weak_from_this().lock());
        cell.setHighlighted(true);
    }

    void reset() { m_cell.reset(); }

    void move(Cell& cell, bool inside)
    {
        if (m_cell.lock().get() == &cell)
            cell.setHighlighted(inside);
    }

    // The cell, kept alive for the caller, when the touch ending on it is the one that pressed it; else null.
    // The press is over either way.
    std::shared_ptr<Cell> end(Cell& cell)
    {
        auto pressed = std::exchange(m_cell, {}).lock();
        if (pressed.get() != &cell)
            return nullptr;
        cell.setHighlighted(false);
        return pressed;
    }

    void cancel(Cell& cell)
    {
        m_cell.reset();
        cell.setHighlighted(false);
    }

private:
    std::weak_ptr<Cell> m_cell;
};

}
