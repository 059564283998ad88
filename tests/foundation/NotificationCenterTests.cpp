/*
 * Checks that NotificationCenter delivers a post only to observers of that name, passing the user
 * info map. It also checks that the observer list may change while a post walks it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(NotificationCenter, DeliversToObserversOfTheNameWithUserInfo)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    center.addObserver("login", [&](const Notification& n) { seen.push_back(valueAsString(n.userInfo.at("user"))); });
    center.addObserver("logout", [&](const Notification&) { seen.push_back("logout"); });

    center.post("login", { { "user", std::string("13800000000") } });
    EXPECT_EQ(seen, (std::vector<std::string> { "13800000000" }));
    EXPECT_EQ(center.observerCount("login"), 1u);
    EXPECT_EQ(center.observerCount("other"), 0u);
}

TEST(NotificationCenter, ObserversMayRemoveAndAddObserversDuringAPost)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    // second is declared before first's lambda and filled in later. The lambda captures it by
    // reference, so it reads the token once assigned.
    NotificationCenter::Token second = 0;
    NotificationCenter::Token first = 0;
    first = center.addObserver("cart", [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(first);
        center.removeObserver(second);
        center.addObserver("cart", [&](const Notification&) { calls.push_back("added"); });
    });
    second = center.addObserver("cart", [&](const Notification&) { calls.push_back("second"); });
    center.addObserver("cart", [&](const Notification&) { calls.push_back("third"); });

    // first removes itself and second before second's turn comes, so only third follows. The
    // observer added during the post waits for the next post.
    center.post("cart");
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "third" }));

    calls.clear();
    center.post("cart");
    // third and added run in the order they were registered, leaving two observers.
    EXPECT_EQ(calls, (std::vector<std::string> { "third", "added" }));
    EXPECT_EQ(center.observerCount("cart"), 2u);
}

}
