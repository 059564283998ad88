#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <initializer_list>
#include <vector>

// What a resident changes on one page that other pages show: a page that changed it posts the change, and a
// page that shows it watches for it and, when it comes back on screen, asks again or redraws from the store.
namespace Changes {

enum class Kind {
    CartLines, // lines added to, changed in or removed from the local cart (or ordered out of it)
    Orders, // an order made, paid, cancelled, received, commented on
    AfterSales, // a refund or after-sale asked for, or its state changed
    Tickets, // group-buy tickets made, refunded or used
    Listings, // a house, flea or shop listing published, edited or removed
    Favourites, // a goods or shop starred or unstarred
    Bills, // a property bill paid or a prepayment made: a house's bill lines, balance and amount owed
    Repairs, // a repair or complaint posted
};

// The notification name a change is posted under.
const char* notificationName(Kind kind);

// Tells every watcher of that kind, on the main thread.
void post(Kind kind);

}

// Held by a page: remembers whether any of its kinds changed since the page last took the news.
// onChange, when set, runs at once on each change (for a page on screen that redraws there and then).
class ChangeWatch {
public:
    ChangeWatch(std::initializer_list<Changes::Kind> kinds);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // True once after a change; the next call is false until another change is posted.
    bool take();
    bool pending() const { return m_changed; }

    std::function<void(Changes::Kind)> onChange;

private:
    std::vector<foundation::NotificationCenter::Token> m_tokens;
    bool m_changed { false };
};
