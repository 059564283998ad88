#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

// An empty cell the hubs register for spacing.
class BlankCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<BlankCollectionViewCell> make() { return ui::make<BlankCollectionViewCell>(); }

    const char* className() const override { return "BlankCollectionViewCell"; }
};
