#pragma once

#include "app/Record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class ScrollView;
class View;
}

// What a list page says while its first rows are being asked for, whatever the request's time-out: "正在加载..."
// in the rows' place, until the rows or the failure come (hideLoadFailure, showListLoadFailure). A list is never
// shown bare while it is asked for.
inline constexpr const char* kListAskingText = "正在加载...";
void showListAsking(ui::ScrollView& list);

// What a list page says when its rows did not come: the failure text as a toast, and the failure in the list
// (in the rows' place while none are shown, else in its load-more footer) with a way to ask again. The rows
// held stay; the list is neither emptied nor marked at its end.
void showListLoadFailure(ui::ScrollView& list, const std::string& failure, std::function<void()> askAgain);

// What a picker whose choices did not come opens as, in place of an empty picker: a sheet titled with the failure
// text whose button "重新加载" asks for the choices again (askAgain), beside "取消".
inline constexpr const char* kAskChoicesAgainTitle = "重新加载";
void showChoicesFailure(
    const std::shared_ptr<ui::View>& in, const std::string& failure, std::function<void()> askAgain);

// The question a list's rows answer: its kind, filters and search, that is its request's parameters but the page
// asked and its size. A failed request keeps the rows shown only when it asked their question again: rows of
// another tab, filter or search are no answer to the one asked, and go before the failure is said.
class ListQuestion {
public:
    static std::string of(const Parameters& parameters);
    // The rows shown now answer this question (a first page of it came).
    void answered(std::string question) { m_shown = std::move(question); }
    // Whether the rows shown answer the question.
    bool isShown(const std::string& question) const { return m_shown == question; }

private:
    std::string m_shown;
};

// A way to ask again that calls one of the page's own loads with the arguments given; the page is kept weakly,
// so a page closed meanwhile asks nothing.
template <class Page, class... Params, class... Args>
std::function<void()> askingAgain(const std::shared_ptr<Page>& page, void (Page::*askAgain)(Params...), Args... args)
{
    std::weak_ptr<Page> weak = page;
    return [weak, askAgain, args...] {
        if (auto again = weak.lock())
            ((*again).*askAgain)(args...);
    };
}

// The same as the first, asking again by one of the page's own loads (see askingAgain).
template <class Page, class... Params, class... Args>
void showListLoadFailure(ui::ScrollView& list, const std::string& failure, const std::shared_ptr<Page>& page,
    void (Page::*askAgain)(Params...), Args... args)
{
    showListLoadFailure(list, failure, askingAgain(page, askAgain, args...));
}

// A page of a paged list that did not come. The page counter, while it still stands on the page asked, goes
// back to the last page shown, so that the next load-more asks for the failed page again instead of skipping
// it; the list says the failure, and asking again asks for the first page anew (askFirst) or, for a later
// page, loads more (askNext).
template <class Page>
void showPageLoadFailure(ui::ScrollView& list, const std::string& failure, const std::shared_ptr<Page>& page,
    int64_t asked, int64_t& pageNum, void (Page::*askFirst)(), void (Page::*askNext)())
{
    if (asked > 1 && pageNum == asked)
        pageNum = asked - 1;
    showListLoadFailure(list, failure, page, asked > 1 ? askNext : askFirst);
}
