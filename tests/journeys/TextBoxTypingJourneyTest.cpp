// Every page with a text box, opened as a resident opens it (or pushed as its opener pushes it, where the road
// is long), and every screen the demo opens by name: each box on it that shows, down to the page's end, is
// tapped where the window's host would deliver a click, becomes the first responder and takes what the host's
// keyboard types. A box meant only to be picked from is tapped too, and takes no typing.
#include "access/visitors/NewVieitorViewController.h"
#include "account/addresses/NewAddRoleInfoViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/SearchAddressViewController.h"
#include "account/pickers/QCPChooseCityController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "account/signin/PersonalCenterCommonLoginViewController.h"
#include "account/signin/PersonalCenterModPwdViewController.h"
#include "account/signin/PersonalCenterWeiXinLoginViewController.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "boot/DemoScreens.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/order/ConfirmOrderFooterView.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/RemarkViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "home/bills/PrepayBillViewController.h"
#include "home/bills/PropertyBillViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/stores/WaresListViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/houses/publish/HousesDescriptionViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/aftersale/ExpressNoInsertViewController.h"
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/journeys/TextBoxSources.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace journeytest {
namespace {

    // Drives each page that makes a text box through the real host window, the way a resident
    // would. Each table row's opener brings its page up, and walk checks that the page's class is
    // the expected one. typeIntoEveryBox then takes the TextFields and TextViews under the page
    // one by one, wheels each above the keyboard and clicks it through HostWindow; it either types
    // into the box or, for a box meant only for picking or showing, checks that the box does not
    // take the keyboard. The counts gathered in Walked are compared with the row, and expectKept
    // ends editing and reads each typed box back. start must run before any helper that touches
    // host; two further tests tie the table of box-making sources to a scan of the source tree and
    // to the walked pages.
    class TextBoxTyping;
    using Opener = std::shared_ptr<ui::ViewController> (*)(TextBoxTyping&);

    // A page of the walk: how it opens, how many boxes on it take typing, and the placeholders of those that
    // are meant only to be picked from.
    struct BoxPage {
        // Becomes the test's name through rowName and begins every failure message, so it must be
        // unique within its suite.
        const char* name;
        // The value that walk requires page->className() to equal before it touches any box.
        const char* page;
        // Called once per test on the fixture. The demo-screen test builds rows with it null, and
        // walk never calls it.
        Opener open;
        // Compared with Walked::typed, the number of boxes whose text after typing matched what
        // was expected.
        int boxes;
        // Placeholders of boxes that are clicked but not typed into. walk sorts these and
        // Walked::refused and wants the two lists equal, so each entry must be met once for each
        // such box on the page.
        std::vector<std::string> pickedOnly {};
        // Boxes that only show a text: a disabled field, a text view that is not editable.
        int shownOnly { 0 };
    };

    // What the walk did on one page.
    struct Walked {
        // One for each box whose text after typing equalled the expected text; walk compares this
        // with BoxPage::boxes.
        int typed { 0 };
        // The placeholder of each picked-only box that was clicked, added whether or not the click
        // began editing. A box that could not be brought into view adds nothing, and walk's
        // comparison then reports it.
        std::vector<std::string> refused;
        // Clicked boxes that isShownOnly judged disabled or not editable; these are never added to
        // refused.
        int shownOnly { 0 };
        // What each box that took typing holds, to be found there again when the page is left as it is.
        struct Kept {
            // Held weakly so the record keeps no box alive. expectKept asserts that the box still
            // exists before reading it.
            std::weak_ptr<ui::View> box;
            // Set only when the box sits in a TableViewCell inside a TableView. expectKept then
            // finds the box again by its row, because the cell object may show another row by
            // then.
            std::weak_ptr<ui::TableView> table;
            std::optional<ui::IndexPath> row;
            // The text read back right after typing, which is already known to equal the expected
            // text.
            std::string text;
            // describe() of the box taken when it was typed into, used in expectKept's messages.
            std::string what;
        };
        // Filled by typeInto, in the order the boxes were typed.
        std::vector<Kept> kept;
        // Every box clicked, for the failure messages.
        std::string seen;
    };

    // gtest finds this through argument-dependent lookup when it prints a BoxPage parameter, so
    // failure output names the row instead of dumping its bytes.
    void PrintTo(const BoxPage& row, std::ostream* out) { *out << row.name; }

    // A field is named by its placeholder and a text view by its current text. Anything that is
    // not a TextField is treated as a TextView, which holds for every box that shownBoxes gathers.
    std::string describe(const ui::View& box)
    {
        if (auto* field = dynamic_cast<const ui::TextField*>(&box))
            return "the field \"" + field->placeholder() + "\"";
        return "the text view showing \"" + static_cast<const ui::TextView&>(box).text() + "\"";
    }

    // Empty for a text view and for a field with no placeholder. typeIntoEveryBox never treats an
    // empty placeholder as picked-only, even when pickedOnly lists an empty string.
    std::string placeholderOf(const ui::View& box)
    {
        auto* field = dynamic_cast<const ui::TextField*>(&box);
        return field ? field->placeholder() : std::string();
    }

    // What a resident types into a box: digits into a number box, a decimal into an amount, else Chinese and
    // Latin letters with a digit.
    std::string textFor(const ui::View& box)
    {
        // A text view always gets the mixed text. A field is chosen by its keyboard: a PhonePad
        // field gets "25", a DecimalPad field gets "2.5", and a default keyboard gets the mixed
        // text.
        auto* field = dynamic_cast<const ui::TextField*>(&box);
        if (!field)
            return "花园A1";
        switch (field->keyboardType()) {
        case ui::KeyboardType::NumberPad:
        case ui::KeyboardType::PhonePad:
            return "25";
        case ui::KeyboardType::DecimalPad:
            return "2.5";
        default:
            return "花园A1";
        }
    }

    // Counts code points by counting every byte that is not a UTF-8 continuation byte (10xxxxxx).
    // "花园A1" is 3+3+1+1 = 8 bytes, but only two lead bytes plus 'A' and '1' count, giving 4, the
    // number of Backspace presses needed to empty it.
    size_t characters(const std::string& utf8)
    {
        size_t count = 0;
        for (unsigned char c : utf8)
            count += (c & 0xc0) != 0x80;
        return count;
    }

    // The fixture behind both page walks. It adds a HostWindow over the app's window and the
    // helpers that open pages, find boxes, wheel, click and type.
    class TextBoxTyping : public SignedInJourney {
    public:
        // The pages' openers drive the app as the fixture does.
        using SignedInJourney::app;
        using SignedInJourney::harness;
        using SignedInJourney::openMeTab;
        using SignedInJourney::openTab;

        // Editing is ended first and the host is dropped next, so the host that wraps the app's
        // window is gone before the base fixture runs its own teardown.
        void TearDown() override
        {
            // The keyboard belongs to the platform, not to the window that goes with the app: the next page
            // starts without it.
            if (app && app->window())
                app->window()->endEditing(true);
            host.reset();
            SignedInJourney::TearDown();
        }

        // Must run before any helper that uses host, such as clickPoint, wheel, click or typeInto.
        // Every opener in the tables calls it, directly or through homeStack or goodsOrders. The
        // host is built only after the first settle, from the window the launched app has at that
        // point.
        void start()
        {
            launch();
            settle();
            host = std::make_unique<render::HostWindow>(app->window());
        }

        // The second settle lets whatever finishing the animations set going be settled too,
        // before the caller looks at the screen.
        void settleScreens()
        {
            settle();
            ui::View::finishAllAnimations();
            settle();
        }

        // The first tab's stack, with the app started.
        std::shared_ptr<ui::NavigationController> homeStack()
        {
            // Launches the app through start, so each opener calls this at most once.
            start();
            return openTab(0);
        }

        // Returns null when given a null stack or page. Otherwise it pushes without animation,
        // settles, and returns the stack's top; callers cast that top to learn which page actually
        // shows.
        std::shared_ptr<ui::ViewController> push(
            const std::shared_ptr<ui::NavigationController>& stack, std::shared_ptr<ui::ViewController> page)
        {
            if (!stack || !page)
                return nullptr;
            stack->pushViewController(page, false);
            settleScreens();
            return stack->topViewController();
        }

        std::shared_ptr<ui::ViewController> pushOnHome(std::shared_ptr<ui::ViewController> page)
        {
            return push(homeStack(), std::move(page));
        }

        // Taps what shows the text and gives the page on top of the stack after it.
        std::shared_ptr<ui::ViewController> tapThrough(
            const std::shared_ptr<ui::NavigationController>& stack, std::initializer_list<const char*> texts)
        {
            return tapThrough(stack.get(), texts);
        }

        // The harness reveals each text before it is tapped. A failed tap is recorded but the
        // remaining texts are still tried. The result is whatever is on top at the end, so walk's
        // class check reports where the road stopped.
        std::shared_ptr<ui::ViewController> tapThrough(
            ui::NavigationController* stack, std::initializer_list<const char*> texts)
        {
            if (!stack)
                return nullptr;
            for (auto text : texts) {
                harness.revealText(text);
                EXPECT_TRUE(harness.tapText(text)) << text;
                settleScreens();
            }
            return stack->topViewController();
        }

        // Where a click lands on the box: the middle of its part that shows, in the window's points, or nothing
        // when none of it shows above the keyboard.
        std::optional<ui::Point> clickPoint(const ui::View& box) const
        {
            auto shown = box.convertRectToView(box.bounds(), nullptr);
            for (auto holder = box.superview(); holder; holder = holder->superview()) {
                if (holder->clipsToBounds() || dynamic_cast<ui::ScrollView*>(holder.get()))
                    shown = shown.intersection(holder->convertRectToView(holder->bounds(), nullptr));
            }
            auto screen = app->window()->bounds();
            // With a keyboard up, the usable screen runs from the window's top down to the
            // keyboard's top edge.
            if (auto keyboard = host->keyboardArea(); !keyboard.isEmpty())
                screen = ui::Rect(screen.x(), screen.y(), screen.width(), keyboard.minY() - screen.y());
            shown = shown.intersection(screen);
            // A strip less than 4 points high counts as not shown, so bringIntoView wheels further
            // instead of clicking an edge.
            if (shown.isEmpty() || shown.height() < 4)
                return std::nullopt;
            return ui::Point { shown.midX(), shown.midY() };
        }

        // The innermost scroll view holding the box that a wheel over it moves; none when no such one holds it.
        static std::shared_ptr<ui::ScrollView> scrollerOf(const ui::View& box)
        {
            for (auto holder = box.superview(); holder; holder = holder->superview()) {
                auto scroller = std::dynamic_pointer_cast<ui::ScrollView>(holder);
                if (scroller && !std::dynamic_pointer_cast<ui::TextView>(holder) && scroller->canScrollVertically())
                    return scroller;
            }
            return nullptr;
        }

        // Wheels the scroll view under a visible point of it by dy points; false when it did not move.
        bool wheel(ui::ScrollView& scroller, double dy)
        {
            auto area = scroller.convertRectToView(scroller.bounds(), nullptr).intersection(app->window()->bounds());
            if (auto keyboard = host->keyboardArea(); !keyboard.isEmpty())
                area = area.intersection(ui::Rect(0, 0, area.maxX(), keyboard.minY()));
            if (area.isEmpty())
                return false;
            auto before = scroller.contentOffset();
            host->scrollWheel({ area.midX(), area.midY() }, 0, dy);
            settleScreens();
            return scroller.contentOffset() != before;
        }

        // Brings the box above the keyboard with the wheel, as a resident would before clicking it.
        std::optional<ui::Point> bringIntoView(const ui::View& box)
        {
            // Aims the box's middle at 120 points below the window's top (80 + 40). A box centred
            // at y 900 in a window starting at 0 gets a wheel of 900 − 80 − 40 = 780. After six
            // wheels one last check decides; it gives up at once when no scroller holds the box or
            // a wheel does not move it.
            for (int attempt = 0; attempt < 6; ++attempt) {
                if (auto point = clickPoint(box))
                    return point;
                auto scroller = scrollerOf(box);
                if (!scroller)
                    return std::nullopt;
                auto placed = box.convertRectToView(box.bounds(), nullptr);
                double top = app->window()->bounds().minY() + 80;
                if (!wheel(*scroller, placed.midY() - top - 40))
                    return std::nullopt;
            }
            return clickPoint(box);
        }

        // The table and row of the cell that the box is in, if it is in one.
        static std::pair<std::shared_ptr<ui::TableView>, std::optional<ui::IndexPath>> cellOf(const ui::View& box)
        {
            // Takes the innermost cell and then the nearest TableView above it. A cell with no
            // table above it is skipped, and the search carries on upward.
            for (auto holder = box.superview(); holder; holder = holder->superview()) {
                auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(holder);
                if (!cell)
                    continue;
                for (auto table = cell->superview(); table; table = table->superview()) {
                    if (auto tableView = std::dynamic_pointer_cast<ui::TableView>(table))
                        return { tableView, tableView->indexPathForCell(*cell) };
                }
            }
            return { nullptr, std::nullopt };
        }

        // Which box it is: a box of a cell is the row's, which a reused cell shows for another row later.
        static std::pair<const ui::View*, std::optional<ui::IndexPath>> placeOf(const ui::View& box)
        {
            for (auto holder = box.superview(); holder; holder = holder->superview()) {
                auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(holder);
                if (!cell)
                    continue;
                for (auto table = cell->superview(); table; table = table->superview()) {
                    if (auto tableView = std::dynamic_pointer_cast<ui::TableView>(table))
                        return { tableView.get(), tableView->indexPathForCell(*cell) };
                }
            }
            return { &box, std::nullopt };
        }

        // Every TextField found under the page's view, then every TextView. typeIntoEveryBox takes
        // the first of these not yet done, so fields are walked before text views wherever they
        // sit on the page.
        std::vector<std::shared_ptr<ui::View>> shownBoxes(ui::ViewController& page) const
        {
            std::vector<std::shared_ptr<ui::View>> boxes;
            testsupport::FindOptions options { .root = page.view().get() };
            for (auto& field : harness.findAll<ui::TextField>(options))
                boxes.push_back(field);
            for (auto& text : harness.findAll<ui::TextView>(options))
                boxes.push_back(text);
            return boxes;
        }

        void click(ui::Point point)
        {
            // Press and release land on the same point, with the window's touchableFrom given at
            // the press. The settle afterwards lets responder changes and any pushed page take
            // effect.
            host->pointerPressed(point, 1, app->window()->touchableFrom());
            host->pointerReleased(point);
            settleScreens();
        }

        // Clicks the box and types into it through the host; what is in it first is deleted with Backspace.
        void typeInto(const std::shared_ptr<ui::View>& box, const std::string& where, Walked& walked)
        {
            // Recorded before any check, so the count failures in walk list every box that was
            // tried.
            walked.seen += "\n  " + describe(*box);
            auto point = bringIntoView(*box);
            // A box that cannot be brought above the keyboard fails with its window rect and is
            // not typed into, so it is missing from typed.
            if (!point) {
                auto placed = box->convertRectToView(box->bounds(), nullptr);
                ADD_FAILURE() << where << ": " << describe(*box) << " at " << placed.x() << "," << placed.y() << " "
                              << placed.width() << "x" << placed.height() << " cannot be brought above the keyboard";
                return;
            }
            click(*point);
            // Typing is only checked on a box that became first responder from the click, as the
            // host's keys go to the first responder.
            if (!box->isFirstResponder()) {
                ADD_FAILURE() << where << ": a click on " << describe(*box) << " did not start editing it";
                return;
            }
            auto* field = dynamic_cast<ui::TextField*>(box.get());
            if (field && !field->text().empty()) {
                // End moves the caret behind the last character, so the Backspace presses that
                // follow (one for each code point, from characters) remove everything before it.
                host->pressKey(ui::Key::End, {});
                for (size_t i = characters(field->text()); i > 0; --i)
                    host->pressBackspace();
                // What the page sends for the deletion is answered before the typing, as a resident types
                // after a moment; the cart sends a count for each.
                settle();
            }
            auto* view = dynamic_cast<ui::TextView*>(box.get());
            // Read after the deletion has been answered, so a value the page puts back, such as a
            // count, is expected to stay around the typed text.
            auto before = field ? field->text() : view->text();
            auto caret = field ? field->caretOffset() : view->caretOffset();
            auto typed = textFor(*box);
            host->typeText(typed);
            settle();
            // The typed text is inserted into before by splitting it with substr at caretOffset.
            // For an empty field the result is just the typed text; for a text view holding "ab"
            // with the caret at 2, it is "ab花园A1".
            auto expected = before.substr(0, caret) + typed + before.substr(caret);
            auto now = field ? field->text() : view->text();
            EXPECT_EQ(now, expected) << where << ": " << describe(*box) << " after typing \"" << typed << "\"";
            EXPECT_TRUE(box->isFirstResponder()) << where << ": " << describe(*box) << " lost the keyboard";
            // Only a box that matched is counted and kept, so a mismatch shows both in the EXPECT
            // above and in walk's count.
            if (now == expected) {
                ++walked.typed;
                auto [table, row] = cellOf(*box);
                walked.kept.push_back({ box, table, row, now, describe(*box) });
            }
        }

        // A field counts when it is disabled, and a text view when it is not editable. Anything
        // that is not a TextField is read as a TextView.
        static bool isShownOnly(const ui::View& box)
        {
            if (auto* field = dynamic_cast<const ui::TextField*>(&box))
                return !field->isEnabled();
            return !static_cast<const ui::TextView&>(box).isEditable();
        }

        // Clicks a box meant only for picking or showing: it takes no keyboard; whatever it opens is left again.
        void clickPickedOnly(
            const std::shared_ptr<ui::View>& box, ui::ViewController& page, const std::string& where, Walked& walked)
        {
            walked.seen += "\n  " + describe(*box) + " (not typed into)";
            auto point = bringIntoView(*box);
            // Nothing is counted for a box that cannot be brought into view, so walk reports it
            // through refused or shownOnly.
            if (!point)
                return;
            click(*point);
            EXPECT_FALSE(box->isFirstResponder()) << where << ": " << describe(*box) << " takes no typing";
            if (isShownOnly(*box))
                ++walked.shownOnly;
            else
                walked.refused.push_back(placeholderOf(*box));
            // At most three Escape presses, each followed by a settle, stopping as soon as no
            // alert shows.
            for (int i = 0; i < 3 && !ui::AlertView::visibleAlerts().empty(); ++i) {
                host->pressEscape();
                settleScreens();
            }
            auto* stack = page.navigationController();
            // A page pushed by the click, such as a picker, is popped without animation so the
            // walk continues on the walked page.
            if (stack && stack->topViewController().get() != &page) {
                stack->popToViewController(&page, false);
                settleScreens();
            }
            // A wheel shown over the page is closed with its own button.
            if (auto done = harness.findByText("完成")) {
                EXPECT_TRUE(harness.tap(done));
                settleScreens();
            }
        }

        // Types into every box that shows on the page, wheeling down the page for the ones below.
        Walked typeIntoEveryBox(const std::shared_ptr<ui::ViewController>& page, const std::string& where,
            const std::vector<std::string>& pickedOnly)
        {
            Walked walked;
            // Keys from placeOf: a cell's box is keyed by its table and row, so a reused cell that
            // scrolls back does not count as new.
            std::set<std::pair<const ui::View*, std::optional<ui::IndexPath>>> done;
            // Keys of describe(), rounded y and rounded x, taken in the coordinates of the nearest
            // scrolling holder, or of the page's view when there is none.
            std::set<std::tuple<std::string, long, long>> clickedOnce;
            std::shared_ptr<ui::ScrollView> pageScroller;
            for (int round = 0; round < 60; ++round) {
                std::shared_ptr<ui::View> next;
                for (auto& box : shownBoxes(*page)) {
                    if (!done.count(placeOf(*box))) {
                        next = box;
                        break;
                    }
                }
                if (next) {
                    done.insert(placeOf(*next));
                    // A box that opens a page may be made anew when the page comes back: a box at a place of what the
                    // page scrolls is clicked once.
                    std::shared_ptr<ui::View> content = page->view();
                    for (auto holder = next->superview(); holder; holder = holder->superview()) {
                        if (std::dynamic_pointer_cast<ui::ScrollView>(holder)
                            && !std::dynamic_pointer_cast<ui::TextView>(holder)) {
                            content = holder;
                            break;
                        }
                    }
                    auto placed = next->convertRectToView(next->bounds(), content.get());
                    // A box re-made at y 240.3 after coming back rounds to 240 with the same text
                    // and position, so it is skipped. The skip uses no wheel; the next round
                    // simply takes the next box.
                    if (!clickedOnce.insert({ describe(*next), std::lround(placed.y()), std::lround(placed.x()) })
                             .second)
                        continue;
                    // The first box's scroller becomes the page's scroller for the rest of the
                    // walk.
                    if (auto scroller = scrollerOf(*next); scroller && !pageScroller)
                        pageScroller = scroller;
                    bool picked
                        = std::find(pickedOnly.begin(), pickedOnly.end(), placeholderOf(*next)) != pickedOnly.end();
                    // A box is picked-only when its non-empty placeholder is listed in pickedOnly,
                    // or when it is shown-only whatever the list says.
                    if ((picked && !placeholderOf(*next).empty()) || isShownOnly(*next))
                        clickPickedOnly(next, *page, where, walked);
                    else
                        typeInto(next, where, walked);
                    // One box per round; the next round reads the page again.
                    continue;
                }
                // Nothing left in view: the page's scroll view, else its biggest one, goes down a screen.
                if (!pageScroller) {
                    for (auto& scroller : harness.findAll<ui::ScrollView>({ .root = page->view().get() })) {
                        if (!std::dynamic_pointer_cast<ui::TextView>(scroller) && scroller->canScrollVertically()
                            && (!pageScroller
                                || scroller->bounds().height() * scroller->bounds().width()
                                    > pageScroller->bounds().height() * pageScroller->bounds().width()))
                            pageScroller = scroller;
                    }
                }
                // Goes down 60% of the scroller's height, so a 600-point table moves 360 and the
                // next view overlaps the last. The walk ends when the wheel does not move.
                if (!pageScroller || !wheel(*pageScroller, pageScroller->bounds().height() * 0.6))
                    break;
            }
            return walked;
        }

        // Once editing ends, every box holds what was typed into it: a row's box when the row is shown again.
        void expectKept(const Walked& walked, const std::string& where)
        {
            // Ending editing first lets every box finish its edit before it is read back.
            app->window()->endEditing(true);
            settleScreens();
            for (auto& kept : walked.kept) {
                // A box outside any table row is read back directly through its weak pointer.
                auto table = kept.table.lock();
                if (!table || !kept.row) {
                    auto box = kept.box.lock();
                    // A fatal assert here returns from expectKept only.
                    ASSERT_TRUE(box) << where << ": " << kept.what;
                    auto* field = dynamic_cast<ui::TextField*>(box.get());
                    EXPECT_EQ(field ? field->text() : static_cast<ui::TextView&>(*box).text(), kept.text)
                        << where << ": " << kept.what << " kept what was typed";
                    continue;
                }
                // A row's box is found again by scrolling its row to the middle and laying out, so
                // the table has a cell for it. The check passes when any field or text view in
                // that cell holds the kept text.
                table->scrollToRowAtIndexPath(*kept.row, ui::TableViewScrollPosition::Middle, false);
                app->window()->layoutIfNeeded();
                auto cell = table->cellForRowAtIndexPath(*kept.row);
                ASSERT_TRUE(cell) << where << ": " << kept.what;
                std::vector<std::string> shown;
                for (auto& field : harness.findAll<ui::TextField>({ .root = cell.get() }))
                    shown.push_back(field->text());
                for (auto& text : harness.findAll<ui::TextView>({ .root = cell.get() }))
                    shown.push_back(text->text());
                EXPECT_TRUE(std::find(shown.begin(), shown.end(), kept.text) != shown.end())
                    << where << ": " << kept.what << " of row " << kept.row->section << "/" << kept.row->row
                    << " kept \"" << kept.text << "\"; the row shows " << testing::PrintToString(shown);
            }
        }

        void walk(const BoxPage& row, const std::shared_ptr<ui::ViewController>& page)
        {
            // These three asserts stop the walk when the page did not open, is of another class,
            // or is not in a window.
            ASSERT_TRUE(page) << row.name << " did not open";
            ASSERT_EQ(page->className(), std::string(row.page)) << row.name;
            ASSERT_TRUE(page->isViewLoaded() && page->view()->window()) << row.name << " is not on screen";
            auto walked = typeIntoEveryBox(page, row.name, row.pickedOnly);
            // seen lists every box clicked, to tell which ones were missing.
            EXPECT_EQ(walked.typed, row.boxes) << row.name << ": boxes that took typing, of" << walked.seen;
            // Both lists are sorted before comparison, so the order of clicking does not matter,
            // but the number of each placeholder does.
            std::vector<std::string> refused = walked.refused;
            std::sort(refused.begin(), refused.end());
            auto expectedRefused = row.pickedOnly;
            std::sort(expectedRefused.begin(), expectedRefused.end());
            EXPECT_EQ(refused, expectedRefused) << row.name << ": boxes only picked from";
            EXPECT_EQ(walked.shownOnly, row.shownOnly) << row.name << ": boxes that only show a text";
            // Runs last, after every click, so boxes must keep their text across the whole walk.
            expectKept(walked, row.name);
        }

        // Made by start and dropped in TearDown; null before start.
        std::unique_ptr<render::HostWindow> host;
    };

    // The order list of "实物订单" from the personal centre.
    std::shared_ptr<PersonalCenterMyOrderViewController> goodsOrders(
        TextBoxTyping& t, std::shared_ptr<ui::NavigationController>& me)
    {
        t.start();
        me = t.openMeTab();
        if (!me)
            return nullptr;
        EXPECT_TRUE(t.harness.tapText("实物订单"));
        t.settleScreens();
        return std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController());
    }

    // Taps the button of an order's footer in the order list.
    bool tapOrderAction(TextBoxTyping& t, PersonalCenterMyOrderViewController& list, const std::string& orderId,
        const std::string& title)
    {
        auto& orders = list.orderArray();
        for (size_t section = 0; section < orders.size(); ++section) {
            auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&orders[section]);
            if (!goods || (*goods)->orderBase.orderId != orderId)
                continue;
            auto index = static_cast<int>(section);
            list.tableView()->scrollToRowAtIndexPath(
                ui::IndexPath::forRow(0, index), ui::TableViewScrollPosition::Top, false);
            t.app->window()->layoutIfNeeded();
            auto footer = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(
                list.tableView()->footerViewForSection(index));
            if (!footer)
                return false;
            for (auto& button : footer->buttons()) {
                if (!button->isHidden() && button->title(ui::Normal) == title)
                    return t.harness.tap(button);
            }
        }
        return false;
    }

    // The order page of the cart with the goods G1001 added from its detail page and every line ticked.
    std::shared_ptr<ui::ViewController> confirmOrder(TextBoxTyping& t)
    {
        auto stack = t.homeStack();
        t.push(stack, Screens::make(Screens::shared().waresDetail, "WaresDetail", std::string("G1001")));
        t.tapThrough(stack, { "加入购物车" });
        auto cart = std::dynamic_pointer_cast<ShoppingCartViewController>(
            t.push(stack, Screens::make(Screens::shared().shoppingCart, "ShoppingCart")));
        if (!cart)
            return nullptr;
        cart->allCheckBtnClickHandler();
        cart->rightBtnClickHandler();
        t.settleScreens();
        return stack->topViewController();
    }

    // Pages of signing in, the account and addresses; each row's opener is followed by its count
    // of boxes that take typing.
    const BoxPage kAccountPages[] = {
        { "signIn", "PersonalCenterViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                // The user info is cleared before the launch, so the app starts signed out. Its
                // root is then taken to be a navigation controller whose top is the sign-in page.
                LoginConfig::Instance().clearUserInfo();
                t.start();
                auto stack = std::dynamic_pointer_cast<ui::NavigationController>(t.app->window()->rootViewController());
                return stack ? stack->topViewController() : nullptr;
            },
            2 },
        { "register", "PersonalCenterRegisterViewController",
            [](TextBoxTyping& t) {
                auto stack = t.homeStack();
                t.push(stack, std::make_shared<PersonalCenterCommonLoginViewController>());
                // The register page is reached by tapping "注册" on the pushed login page.
                return t.tapThrough(stack, { "注册" });
            },
            4 },
        { "findPassword", "PersonalCenterFindPwdViewController",
            [](TextBoxTyping& t) {
                auto stack = t.homeStack();
                t.push(stack, std::make_shared<PersonalCenterCommonLoginViewController>());
                return t.tapThrough(stack, { "忘记密码?" });
            },
            4 },
        { "weChatAccount", "PersonalCenterWeiXinLoginViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<PersonalCenterWeiXinLoginViewController>()); },
            2 },
        { "bindPhone", "PersonalCenterBindTelViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::make(Screens::shared().bindPhone, "BindTel")); }, 2 },
        { "baseInfo", "PersonalCenterModBaseInfoViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<PersonalCenterModBaseInfoViewController>()); },
            2 },
        { "password", "PersonalCenterModPwdViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<PersonalCenterModPwdViewController>()); }, 3 },
        { "newAddress", "NewNormalAddressViewController",
            [](TextBoxTyping& t) {
                t.start();
                auto me = t.openMeTab();
                t.push(me, std::make_shared<RoadAddressManageViewController>());
                return t.tapThrough(me, { "新增地址" });
            },
            3 },
        { "newHouse", "NewAddRoleInfoViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                // Set up as an authenticated address before being pushed. The project picker is
                // opened from the page's button, and a project is chosen from the picker's own
                // table so the tap cannot hit text elsewhere.
                auto page = std::make_shared<NewAddRoleInfoViewController>();
                page->setAuthen(true);
                page->setTitleName("新增认证地址");
                auto stack = t.homeStack();
                t.push(stack, page);
                // The name is asked for once the project is chosen.
                EXPECT_TRUE(t.harness.tap(page->buttonSelectNeighbood()));
                t.settleScreens();
                auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(stack->topViewController());
                EXPECT_TRUE(picker);
                if (!picker)
                    return nullptr;
                EXPECT_TRUE(t.harness.tapText("阳光花园", { .root = picker->tableView().get() }));
                t.settleScreens();
                // After the choice the top is expected to be the address page again, and walk
                // checks that.
                return stack->topViewController();
            },
            2, { "请选择楼栋和单元", "请选择楼层和房号" } },
        { "suggestion", "PersonalCenterSuggestViewController",
            [](TextBoxTyping& t) {
                t.start();
                return t.tapThrough(t.openMeTab(), { "关于我们", "改进建议" });
            },
            1 },
        { "houseSearch", "SearchAddressViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto page = std::make_shared<SearchAddressViewController>();
                // The project comes from the user defaults, as read under "projectId".
                page->setProjectId(foundation::UserDefaults::standard().string("projectId"));
                return t.pushOnHome(page);
            },
            4 },
        { "projectPicker", "QCPChooseCityController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::shared().projectPicker(false, false)); }, 1 },
        { "neighbourhoodPicker", "SelectNeighborhoodViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::shared().neighbourhoodPicker(false, false)); }, 1 },
    };

    // Pages opened from the home tab; the questionnaire is reached from the second tab, index 1.
    const BoxPage kHomePages[] = {
        { "newVisitor", "NewVieitorViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<NewVieitorViewController>()); }, 2 },
        { "payBill", "PayBillViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto stack = t.homeStack();
                auto bills = std::dynamic_pointer_cast<PropertyBillViewController>(
                    t.push(stack, Screens::make(Screens::shared().propertyBill, "PropertyBillViewController")));
                if (!bills)
                    return nullptr;
                // The unpaid bills are shown by calling the handler directly; the "缴费" tap then
                // opens the pay page.
                bills->unpayBillBtnClickHandler();
                t.settleScreens();
                return t.tapThrough(stack, { "缴费" });
            },
            1 },
        { "prepayBill", "PrepayBillViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto prepay = std::make_shared<PrepayBillViewController>();
                // The building id that the prepay page is given before it is pushed.
                prepay->setBuildingId("B7-3-1202");
                return t.pushOnHome(prepay);
            },
            1 },
        { "questionnaire", "QuestionContentListViewController",
            [](TextBoxTyping& t) {
                t.start();
                return t.tapThrough(t.openTab(1), { "问卷调查", "参与调查" });
            },
            1 },
        { "repairPost", "PostRepairEditViewController",
            [](TextBoxTyping& t) {
                return t.tapThrough(t.homeStack(), { "工程报修", "水电维修" });
            },
            4 },
    };

    // Pages of the mall and its services.
    const BoxPage kMallPages[] = {
        // The mall's search field opens the search page rather than taking typing itself.
        { "goodsList", "GoodsListViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::make(Screens::shared().goodsList, "GoodsList")); }, 0,
            { "搜索商品" } },
        { "goodsSearch", "NormalGoodsListViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto stack = t.homeStack();
                t.push(stack, Screens::make(Screens::shared().goodsList, "GoodsList"));
                // The search page is opened by tapping the list's search field, which the
                // goodsList row lists as picked-only.
                auto field = t.harness.findByText("搜索商品");
                EXPECT_TRUE(field && t.harness.tap(field));
                t.settleScreens();
                return stack->topViewController();
            },
            1 },
        { "limitBuy", "LimitBuyViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::make(Screens::shared().limitBuy, "LimitBuy")); }, 1 },
        { "storeGoods", "WaresListViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<WaresListViewController>()); }, 1 },
        { "serviceBooking", "ServiceOrderViewController",
            [](TextBoxTyping& t) {
                auto stack = t.homeStack();
                auto detail = std::make_shared<DetailServiceViewController>();
                // Service "70" is the one booked through its detail page.
                detail->setServiceId("70");
                t.push(stack, detail);
                return t.tapThrough(stack, { "立即预约" });
            },
            1 },
    };

    // Pages of the cart, buying and order confirmation.
    const BoxPage kCheckoutPages[] = {
        { "cart", "ShoppingCartViewController",
            [](TextBoxTyping& t) {
                auto stack = t.homeStack();
                t.push(stack, Screens::make(Screens::shared().waresDetail, "WaresDetail", std::string("G1001")));
                t.tapThrough(stack, { "加入购物车" });
                // After adding the goods the stack goes back to its root, and the cart is reached
                // from the Me tab instead.
                stack->popToRootViewController(false);
                t.settleScreens();
                return t.tapThrough(t.openMeTab(), { "购物车" });
            },
            3 },
        { "buyNow", "WaresOrderSubmitViewController",
            [](TextBoxTyping& t) {
                auto stack = t.homeStack();
                t.push(stack, Screens::make(Screens::shared().waresDetail, "WaresDetail", std::string("G1001")));
                return t.tapThrough(stack, { "立即购买" });
            },
            1 },
        // The footer shows the remark only; it is written on the remark page that its row opens.
        { "confirmOrder", "ConfirmOrderViewController", &confirmOrder, 0, {}, 2 },
        { "remark", "RemarkViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                // Starts from the confirm page and sends the footer's remark button its
                // TouchUpInside actions directly; the top after settling is the remark page.
                auto page = std::dynamic_pointer_cast<ConfirmOrderViewController>(confirmOrder(t));
                auto footer = page ? page->footerForSection(0) : nullptr;
                if (!footer)
                    return nullptr;
                footer->remarkButton()->sendActions(ui::ControlEvent::TouchUpInside);
                t.settleScreens();
                return page->navigationController()->topViewController();
            },
            1 },
        { "groupBuyOrder", "GrouponOrderSubmitViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto stack = t.homeStack();
                auto detail = std::dynamic_pointer_cast<GrouponDetailViewController>(t.push(
                    stack, Screens::make(Screens::shared().grouponDetail, "GrouponDetail", std::string("T2001"))));
                if (!detail)
                    return nullptr;
                // The buy button of group deal T2001's detail page opens the order page.
                EXPECT_TRUE(t.harness.tap(detail->buyBtn()));
                t.settleScreens();
                return stack->topViewController();
            },
            1 },
        { "couponCode", "CouponVerifyViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto stack = t.homeStack();
                auto coupons = std::dynamic_pointer_cast<CouponViewController>(
                    t.push(stack, std::make_shared<CouponViewController>()));
                if (!coupons)
                    return nullptr;
                // The right item opens an alert, and its "输入验证码" button opens the code page.
                coupons->navBarRightItemClick();
                t.settleScreens();
                EXPECT_TRUE(t.harness.pressAlertButton("输入验证码"));
                t.settleScreens();
                return stack->topViewController();
            },
            1 },
    };

    // Pages of the neighbourhood: reviews, the flea market and house publishing.
    const BoxPage kNeighbourhoodPages[] = {
        { "businessReview", "BusinessUserEvaluateEditViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto page = std::make_shared<BusinessUserEvaluateEditViewController>();
                page->setSellerId("S01");
                return t.pushOnHome(page);
            },
            2 },
        { "fleaMarket", "FleaMarketListViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(Screens::make(Screens::shared().fleaMarketList, "Flea")); }, 1 },
        { "fleaPublish", "FleaMarketPublishViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                auto stack = t.homeStack();
                auto list = std::dynamic_pointer_cast<FleaMarketListViewController>(
                    t.push(stack, Screens::make(Screens::shared().fleaMarketList, "Flea")));
                if (!list)
                    return nullptr;
                // The list's publish button opens the publish page, which has five boxes.
                EXPECT_TRUE(t.harness.tap(list->publishButton()));
                t.settleScreens();
                return stack->topViewController();
            },
            5 },
        { "housePublish", "HousesServicesBuildingInfoViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<HousesServicesBuildingInfoViewController>()); },
            10 },
        { "houseDescription", "HousesDescriptionViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<HousesDescriptionViewController>()); }, 3 },
    };

    // Pages of the order flow: after sale, waybill, messages, comments and arbitration.
    const BoxPage kOrderPages[] = {
        { "afterSale", "AfterSaleApplyViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                std::shared_ptr<ui::NavigationController> me;
                auto list = goodsOrders(t, me);
                if (!list)
                    return nullptr;
                // Order O3010's "退款" footer button leads to the after-sale page.
                EXPECT_TRUE(tapOrderAction(t, *list, "O3010", "退款"));
                t.settleScreens();
                return me->topViewController();
            },
            1 },
        { "waybill", "ExpressNoInsertViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<ExpressNoInsertViewController>()); }, 1 },
        { "messageBoard", "PersonalCenterMsgBoardViewController",
            [](TextBoxTyping& t) { return t.pushOnHome(std::make_shared<PersonalCenterMsgBoardViewController>()); },
            1 },
        { "comment", "PersonalCenterCommodityCommentViewController",
            [](TextBoxTyping& t) {
                return t.pushOnHome(std::make_shared<PersonalCenterCommodityCommentViewController>());
            },
            1 },
        // 我 → 实物订单 → an order → 仲裁, the navigation bar's right item.
        { "arbitration", "PersonalCenterArbitrateViewController",
            [](TextBoxTyping& t) -> std::shared_ptr<ui::ViewController> {
                std::shared_ptr<ui::NavigationController> me;
                auto list = goodsOrders(t, me);
                if (!list)
                    return nullptr;
                auto detail = std::dynamic_pointer_cast<PersonalCenterMyOrderDetailViewController>(
                    t.tapThrough(me, { "有机西兰花" }));
                EXPECT_TRUE(detail) << me->topViewController()->className();
                if (!detail)
                    return nullptr;
                return t.tapThrough(me, { "仲裁" });
            },
            1 },
    };

    // Combines the fixture with gtest's parameter interface, so TEST_P gets each BoxPage through
    // GetParam.
    class PageTyping : public TextBoxTyping, public testing::WithParamInterface<BoxPage> { };

    TEST_P(PageTyping, EveryBoxOnThePageTakesWhatIsTyped)
    {
        auto& row = GetParam();
        auto page = row.open(*this);
        // Walks the page, then snapshots it as it was left, under the row's name.
        walk(row, page);
        harness.snapshot(std::string("journey-typed-") + row.name);
    }

    // Names each parameterised test after its row; gtest requires these to be unique and made of
    // letters, digits and underscores.
    std::string rowName(const testing::TestParamInfo<BoxPage>& info) { return info.param.name; }

    // Six suites, one for each table, with every row of the array becoming one test.
    INSTANTIATE_TEST_SUITE_P(Account, PageTyping, testing::ValuesIn(kAccountPages), rowName);
    INSTANTIATE_TEST_SUITE_P(Home, PageTyping, testing::ValuesIn(kHomePages), rowName);
    INSTANTIATE_TEST_SUITE_P(Mall, PageTyping, testing::ValuesIn(kMallPages), rowName);
    INSTANTIATE_TEST_SUITE_P(Checkout, PageTyping, testing::ValuesIn(kCheckoutPages), rowName);
    INSTANTIATE_TEST_SUITE_P(Neighbourhood, PageTyping, testing::ValuesIn(kNeighbourhoodPages), rowName);
    INSTANTIATE_TEST_SUITE_P(Orders, PageTyping, testing::ValuesIn(kOrderPages), rowName);

    // The screens the demo opens by name: their page, the boxes on them that take typing and those that only
    // show a text.
    struct OpenScreen {
        // The class walk expects the opened screen to be.
        const char* page;
        // Compared with typed, as BoxPage::boxes is.
        int boxes;
        // Boxes that only show a text: a disabled field, a text view that is not editable.
        int shownOnly { 0 };
    };

    // Every name DemoScreens lists must be a key here, or the test stops. std::less<> lets find
    // take a name of another string type without building a std::string key.
    const std::map<std::string, OpenScreen, std::less<>> kOpenScreens {
        { "storeList", OpenScreen { "StoreListViewController", 1 } },
        { "nearShop", OpenScreen { "NearShopViewController", 0 } },
        { "houseAgency", OpenScreen { "HousesServicesHouseAgencyViewController", 0 } },
        { "buildingShow", OpenScreen { "BuildingsServicesBuildingShowViewController", 0 } },
        { "propertyBill", OpenScreen { "PropertyBillViewController", 0 } },
        { "customerServiceCenter", OpenScreen { "CustomerServiceCenterViewController", 0 } },
        { "myVisitor", OpenScreen { "MyVisitorViewController", 0 } },
        { "visitorPassport", OpenScreen { "VisitorPassportViewController", 1 } },
        { "grouponList", OpenScreen { "GrouponListViewController", 0 } },
        { "couponShare", OpenScreen { "MyCouponsShareViewController", 0 } },
        { "refundSnapshot", OpenScreen { "RefundViewController", 0 } },
        // The project and the address belong to the house's record; only the phone is the resident's.
        { "ownerAuthentication", OpenScreen { "PersonalCenterAuthenticationViewController", 1, 2 } },
        { "houseSearch", OpenScreen { "SearchAddressViewController", 4 } },
        { "chat", OpenScreen { "ChatPreviewViewController", 1 } },
        { "questionnaireJoin", OpenScreen { "QuestionSurveyJoinViewController", 2 } },
        { "serverOrder", OpenScreen { "ServerOrderViewController", 0 } },
        { "submitOrder", OpenScreen { "SubmitOrderViewController", 1 } },
        { "useCoupons", OpenScreen { "UseCouponsViewController", 1 } },
        { "accountSignIn", OpenScreen { "PersonalCenterCommonLoginViewController", 2 } },
    };

    class OpenScreenTyping : public TextBoxTyping { };

    TEST_F(OpenScreenTyping, EveryScreenOpenedByNameTakesWhatIsTypedInEachBox)
    {
        // One stack for the whole loop; each screen is pushed on it and popped off again.
        auto stack = homeStack();
        ASSERT_TRUE(stack);
        // The stack's first page, kept so every screen can be popped back to it.
        auto root = stack->topViewController();
        for (auto name : DemoScreens::names()) {
            SCOPED_TRACE(std::string(name));
            auto expected = kOpenScreens.find(name);
            ASSERT_NE(expected, kOpenScreens.end()) << name << " is not in the table";
            // The optional tells "not called yet" apart from a callback that gave a null screen;
            // runUntil waits only for the call.
            std::optional<std::shared_ptr<ui::ViewController>> made;
            DemoScreens::open(name, [&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
            harness.runUntil([&] { return made.has_value(); });
            // A fatal failure ends the whole loop, so screens after a failing one are not walked.
            ASSERT_TRUE(made && *made) << name;
            auto page = push(stack, *made);
            // The row's name points into the map's key, which outlives the walk. The opener stays
            // null, since the screen is already made.
            BoxPage row { expected->first.c_str(), expected->second.page, nullptr, expected->second.boxes, {},
                expected->second.shownOnly };
            walk(row, page);
            // Screens without typed boxes get no snapshot.
            if (expected->second.boxes > 0)
                harness.snapshot("journey-typed-" + std::string(name));
            // Ending editing and popping back to root before the next screen, so no keyboard or
            // stacked page is carried over.
            app->window()->endEditing(true);
            stack->popToViewController(root.get(), false);
            settleScreens();
        }
    }

    // Each source of the app that makes a text box, itself or by making a view that holds one, with the pages
    // the box is on. A new one fails this until its pages are in a walk above.
    const std::map<std::string, std::vector<std::string>> kBoxMakers {
        { "access/visitors/NewVieitorViewController.cpp", { "NewVieitorViewController" } },
        { "access/visitors/VisitorPassportViewController.cpp", { "VisitorPassportViewController" } },
        { "access/visitors/VisitorPassportViewControllerTableViewCell.cpp", { "VisitorPassportViewController" } },
        // The rows of the forms that follow.
        { "account/AccountForm.cpp", {} },
        { "account/PersonalCenterSuggestViewController.cpp", { "PersonalCenterSuggestViewController" } },
        { "account/addresses/NewAddRoleInfoViewController.cpp", { "NewAddRoleInfoViewController" } },
        { "account/addresses/NewNormalAddressViewController.cpp", { "NewNormalAddressViewController" } },
        { "account/addresses/PersonalCenterAuthenticationViewController.cpp",
            { "PersonalCenterAuthenticationViewController" } },
        { "account/addresses/SearchAddressViewController.cpp", { "SearchAddressViewController" } },
        { "account/pickers/QCPChooseCityController.cpp", { "QCPChooseCityController" } },
        { "account/pickers/SelectNeighborhoodViewController.cpp", { "SelectNeighborhoodViewController" } },
        { "account/profile/PersonalCenterModBaseInfoViewController.cpp",
            { "PersonalCenterModBaseInfoViewController" } },
        { "account/signin/PersonalCenterBindTelViewController.cpp", { "PersonalCenterBindTelViewController" } },
        { "account/signin/PersonalCenterCommonLoginViewController.cpp", { "PersonalCenterCommonLoginViewController" } },
        { "account/signin/PersonalCenterModPwdViewController.cpp", { "PersonalCenterModPwdViewController" } },
        { "account/signin/PersonalCenterWeiXinLoginViewController.cpp", { "PersonalCenterWeiXinLoginViewController" } },
        { "account/signin/SmsCodeFormViewController.cpp",
            { "PersonalCenterRegisterViewController", "PersonalCenterFindPwdViewController" } },
        { "boot/ChatPreviewViewController.cpp", { "ChatPreviewViewController" } },
        { "centre/PersonalCenterViewControllerSignIn.cpp", { "PersonalCenterViewController" } },
        { "checkout/cart/CartCountButton.cpp",
            { "ShoppingCartViewController", "WaresOrderSubmitViewController", "GrouponOrderSubmitViewController" } },
        { "checkout/cart/ShoppingCartTableViewCell.cpp", { "ShoppingCartViewController" } },
        { "checkout/cart/ShoppingCartViewController.cpp", { "ShoppingCartViewController" } },
        { "checkout/cart/ShoppingCartViewControllerTable.cpp", { "ShoppingCartViewController" } },
        { "checkout/coupons/UseCouponsViewController.cpp", { "UseCouponsViewController" } },
        { "checkout/order/ConfirmOrderFooterView.cpp", { "ConfirmOrderViewController" } },
        { "checkout/order/ConfirmOrderViewController.cpp", { "ConfirmOrderViewController" } },
        { "checkout/order/RemarkViewController.cpp", { "RemarkViewController" } },
        { "checkout/order/SubmitOrderViewController.cpp", { "SubmitOrderViewController" } },
        { "checkout/order/WaresOrderSubmitViewController.cpp", { "WaresOrderSubmitViewController" } },
        { "groupbuy/GrouponOrderSubmitViewController.cpp", { "GrouponOrderSubmitViewController" } },
        { "groupbuy/coupons/CouponVerifyViewController.cpp", { "CouponVerifyViewController" } },
        { "home/bills/PayBillViewController.cpp", { "PayBillViewController" } },
        { "home/bills/PrepayBillViewController.cpp", { "PrepayBillViewController" } },
        { "home/questionnaires/QuestionContentListCell.cpp", { "QuestionContentListViewController" } },
        { "home/questionnaires/QuestionContentListViewController.cpp", { "QuestionContentListViewController" } },
        { "home/questionnaires/QuestionSurveyJoinViewController.cpp", { "QuestionSurveyJoinViewController" } },
        { "home/repairs/PostRepairEditViewController.cpp", { "PostRepairEditViewController" } },
        { "home/service/KeyBordVIew.cpp", { "ChatPreviewViewController" } },
        { "mall/GoodsGridPage.cpp", { "NormalGoodsListViewController", "LimitBuyViewController" } },
        { "mall/GoodsListViewControllerBars.cpp", { "GoodsListViewController" } },
        { "mall/services/ServiceOrderViewController.cpp", { "ServiceOrderViewController" } },
        { "mall/stores/StoreListViewController.cpp", { "StoreListViewController" } },
        { "mall/stores/WaresListViewController.cpp", { "WaresListViewController" } },
        { "neighbourhood/business/BusinessUserEvaluateEditViewController.cpp",
            { "BusinessUserEvaluateEditViewController" } },
        { "neighbourhood/flea/FleaMarketListViewController.cpp", { "FleaMarketListViewController" } },
        { "neighbourhood/flea/FleaMarketPublishViewController.cpp", { "FleaMarketPublishViewController" } },
        { "neighbourhood/houses/publish/HousesDescriptionTableViewCell.cpp", { "HousesDescriptionViewController" } },
        { "neighbourhood/houses/publish/HousesDescriptionViewController.cpp", { "HousesDescriptionViewController" } },
        { "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.cpp",
            { "HousesServicesBuildingInfoViewController" } },
        { "neighbourhood/houses/publish/HousesServicesBuildingInfoViewControllerTableViewCell.cpp",
            { "HousesServicesBuildingInfoViewController" } },
        { "orders/aftersale/AfterSaleApplyViewController.cpp", { "AfterSaleApplyViewController" } },
        { "orders/aftersale/ExpressNoInsertViewController.cpp", { "ExpressNoInsertViewController" } },
        { "orders/aftersale/PersonalCenterMsgBoardViewController.cpp", { "PersonalCenterMsgBoardViewController" } },
        { "orders/comments/OrderPhotoFormViewController.cpp",
            { "PersonalCenterCommodityCommentViewController", "PersonalCenterArbitrateViewController" } },
    };

    // Checks three ways. Each source the scan finds must be a key of kBoxMakers; each key must
    // still be found by the scan; and each page named for a key must be walked in some table or
    // open-screen row.
    TEST(TextBoxPages, EverySourceThatMakesATextBoxHasItsPagesInTheWalk)
    {
        // The folders scanned, under the source tree's root; platform/ui is read for classes only,
        // not as a maker.
        auto makers = sourcesMakingTextBoxes(BRELLISK_SOURCE_DIR,
            { "access", "account", "app", "boot", "centre", "checkout", "groupbuy", "home", "mall", "neighbourhood",
                "orders" });
        std::set<std::string> listed;
        for (auto& [file, pages] : kBoxMakers)
            listed.insert(file);
        // A newly found maker fails here until it is added to the table.
        for (auto& file : makers)
            EXPECT_TRUE(listed.count(file))
                << file << " makes a text box: it and the pages it is on belong in the table";
        // A listed file the scan no longer finds fails here too, so the table cannot keep stale
        // entries.
        for (auto& file : listed)
            EXPECT_TRUE(makers.count(file)) << file << " makes no text box any more";

        std::set<std::string> walked;
        // Generic so the one lambda takes each table, which is a C array of a different length.
        auto add = [&](auto& table) {
            for (auto& row : table)
                walked.insert(row.page);
        };
        add(kAccountPages);
        add(kHomePages);
        add(kMallPages);
        add(kCheckoutPages);
        add(kNeighbourhoodPages);
        add(kOrderPages);
        for (auto& [name, screen] : kOpenScreens)
            walked.insert(screen.page);
        // Each page a maker names must appear as a page in some walk.
        for (auto& [file, pages] : kBoxMakers) {
            for (auto& page : pages)
                EXPECT_TRUE(walked.count(page)) << page << " (a box of " << file << ") is in no walk";
        }
    }

    // A source of a small tree, and whether the guard's scan takes it for one that makes a text box.
    struct ScannedSource {
        // The test's label in failure messages.
        const char* name;
        // Written under the temporary tree, relative to its root and with '/', which is how the
        // scan reports paths.
        const char* path;
        // The file's whole content.
        const char* text;
        // Whether the scan must list the path.
        bool makesBox;
    };

    // Each row is one way of making a box, or a look-alike that must not count. A class header
    // deriving from a box is not a maker, but a source making it is: CodeField derives from
    // SearchField, which derives from ui::TextField, so CodePage counts. SecureField lies under
    // platform/ui, outside the scanned "app", yet making it counts. An alert counts only with the
    // text-input style, and a page that merely opens another does not.
    const ScannedSource kScannedSources[] = {
        { "new", "app/NewPage.cpp",
            "void NewPage::viewDidLoad()\n{\n"
            "    m_name = std::shared_ptr<ui::TextField>(new ui::TextField(ui::Rect()));\n}\n",
            true },
        { "makeShared", "app/NotePage.cpp",
            "void NotePage::viewDidLoad() { m_note = std::make_shared<ui::TextView>(); }\n", true },
        { "derivedClass", "app/fields/SearchField.h",
            "#pragma once\nclass SearchField : public ui::TextField {\npublic:\n    SearchField();\n};\n", false },
        { "derivedMade", "app/SearchPage.cpp",
            "void SearchPage::viewDidLoad() { m_search = ui::make<SearchField>(ui::Rect(0, 0, 200, 30)); }\n", true },
        { "derivedTwice", "app/fields/CodeField.h",
            "#pragma once\nclass CodeField final : public SearchField, public ui::TextFieldDelegate {\n};\n", false },
        { "derivedTwiceMade", "app/CodePage.cpp", "void CodePage::viewDidLoad() { m_code = ui::make<CodeField>(); }\n",
            true },
        { "derivedInPlatform", "platform/ui/SecureField.h",
            "namespace ui {\nclass SecureField : public TextField {\npublic:\n    SecureField() { }\n};\n}\n", false },
        { "platformDerivedMade", "app/PinPage.cpp",
            "void PinPage::build() { m_pin = std::make_unique<ui::SecureField>(); }\n", true },
        { "alias", "app/AliasPage.cpp",
            "using Finder = ui::SearchBar;\nvoid AliasPage::build() { m_finder = ui::make<Finder>(); }\n", true },
        { "cellHoldingOne", "app/NoteCell.cpp", "NoteCell::NoteCell()\n    : m_note(ui::make<ui::TextView>())\n{\n}\n",
            true },
        { "cellMade", "app/NoteListPage.cpp",
            "std::shared_ptr<ui::TableViewCell> NoteListPage::cellAt(int) { return std::make_shared<NoteCell>(); }\n",
            true },
        { "helper", "app/Form.cpp",
            "std::shared_ptr<ui::TextField> Form::addBox(ui::View& group)\n{\n"
            "    auto box = ui::make<ui::TextField>();\n"
            "    group.addSubview(box);\n    return box;\n}\n",
            true },
        { "helperCalled", "app/FormPage.cpp", "void FormPage::viewDidLoad() { m_name = Form::addBox(*view()); }\n",
            true },
        { "alertTakingTyping", "app/AlertPage.cpp",
            "void AlertPage::ask()\n{\n    auto alert = ui::make<ui::AlertView>();\n"
            "    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);\n}\n",
            true },
        { "alertOnly", "app/NoticePage.cpp",
            "void NoticePage::tell()\n{\n    auto alert = ui::make<ui::AlertView>();\n"
            "    alert->setAlertViewStyle(ui::AlertViewStyle::Default);\n}\n",
            false },
        { "comments", "app/CommentPage.cpp",
            "// m_name = new ui::TextField(ui::Rect());\n/* m_note = std::make_shared<ui::TextView>(); */\n"
            "void CommentPage::build() { }\n",
            false },
        { "strings", "app/LogPage.cpp",
            "void LogPage::build() { log(\"make<ui::TextField>()\"); log(R\"(new ui::TextView)\"); }\n", false },
        { "delegate", "app/Watcher.cpp",
            "class Watcher : public ui::TextFieldDelegate { };\nauto watcher = std::make_shared<Watcher>();\n", false },
        { "nameBeginningLikeABox", "app/TextFieldCell.cpp",
            "class TextFieldCell : public ui::TableViewCell { };\n"
            "std::shared_ptr<ui::TableViewCell> cell() { return ui::make<TextFieldCell>(); }\n",
            false },
        { "pointersOnly", "app/ReaderPage.cpp",
            "void ReaderPage::read(std::shared_ptr<ui::View> view)\n{\n    std::shared_ptr<ui::TextField> field;\n"
            "    auto text = std::dynamic_pointer_cast<ui::TextView>(view);\n}\n",
            false },
        { "pageWithABox", "app/SignInPage.h",
            "#pragma once\nclass SignInPage : public ui::ViewController {\n"
            "    void viewDidLoad() override { m_name = ui::make<ui::TextField>(); }\n};\n",
            true },
        // A page that opens another has no box of its own for it.
        { "pageOpeningOne", "app/OpenerPage.cpp",
            "void OpenerPage::signIn()\n{\n"
            "    navigationController()->pushViewController(std::make_shared<SignInPage>());\n}\n",
            false },
    };

    TEST(TextBoxGuardScan, FindsEveryWayASourceMakesATextBoxAndNoLookAlike)
    {
        // A fresh temporary directory holds the small tree, apart from the real sources.
        testsupport::TestHome tree;
        for (auto& source : kScannedSources) {
            auto path = tree.path() / source.path;
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the scan reads it.
            std::ofstream(path) << source.text;
        }
        // Only "app" is scanned; SecureField is still learnt from the tree's platform/ui, as the
        // scan reads that folder for classes.
        auto makers = sourcesMakingTextBoxes(tree.path(), { "app" });
        // Each path must be listed exactly when its row says it makes a box, so a missed maker and
        // a look-alike taken for one both fail.
        for (auto& source : kScannedSources)
            EXPECT_EQ(makers.count(source.path) > 0, source.makesBox) << source.name << ": " << source.path;
    }

}
}
