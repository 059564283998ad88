/*
 * Gives each kind of data change its own notification name, so pages can announce and hear
 * changes. ChangeWatch listens for a chosen set of kinds, marks itself changed and runs onChange.
 * take reads the mark and clears it.
 */
#include "app/Changes.h"

namespace Changes {

const char* notificationName(Kind kind)
{
    switch (kind) {
    case Kind::CartLines:
        return "BrelliskChangedCartLines";
    case Kind::Orders:
        return "BrelliskChangedOrders";
    case Kind::AfterSales:
        return "BrelliskChangedAfterSales";
    case Kind::Tickets:
        return "BrelliskChangedTickets";
    case Kind::Listings:
        return "BrelliskChangedListings";
    case Kind::Favourites:
        return "BrelliskChangedFavourites";
    case Kind::Bills:
        return "BrelliskChangedBills";
    case Kind::Repairs:
        return "BrelliskChangedRepairs";
    }
    // Reached only for a value outside the listed kinds.
    return "BrelliskChanged";
}

void post(Kind kind)
{
    foundation::NotificationCenter::defaultCenter().post(notificationName(kind));
}

}

ChangeWatch::ChangeWatch(std::initializer_list<Changes::Kind> kinds)
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (auto kind : kinds) {
        // The closure captures this; the destructor removes every observer, so it cannot run after
        // the watch is gone.
        m_tokens.push_back(centre.addObserver(Changes::notificationName(kind), [this, kind](const foundation::Notification&) {
            m_changed = true;
            if (onChange)
                onChange(kind);
        }));
    }
}

ChangeWatch::~ChangeWatch()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (auto token : m_tokens)
        centre.removeObserver(token);
}

bool ChangeWatch::take()
{
    // Two changes between calls still give a single true, and the next call gives false.
    bool changed = m_changed;
    m_changed = false;
    return changed;
}
