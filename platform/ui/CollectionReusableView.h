#pragma once

#include "platform/ui/View.h"

#include <string>

namespace ui {

// A view that a collection view keeps for reuse: its cells and its section headers and footers.
class CollectionReusableView : public View {
public:
    using View::View;

    const char* className() const override { return "CollectionReusableView"; }

    // The identifier it was registered and dequeued with.
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called by the collection view before it hands the view out again from its reuse pool.
    virtual void prepareForReuse() { }

private:
    friend class CollectionView;
    std::string m_reuseIdentifier;
};

}
