/*
 * Searches a project's houses by building, unit, floor and room, and passes the chosen one back.
 * viewDidLoad builds the four fields, the search button and a table with a load-more footer. The
 * button, the room field's return key and the footer each lead into search, which posts the field
 * texts with m_pageIndex and a page size of ten. Answers arrive later: each search takes a new
 * number from m_searchNumber, and only the newest one's callbacks touch the list or the page. A
 * first page replaces the list and later pages append to it. Tapping a row hands its record to
 * didFinishSelectAddress and pops the screen.
 */
#include "account/addresses/SearchAddressViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr double kMargin = 10;
constexpr double kFieldHeight = 36;
// 10 + 36 for the field row, 10 + 40 for the button, 10 below: 106 points.
constexpr double kSearchAreaHeight = 2 * kMargin + kFieldHeight + kMargin + 40;
constexpr double kListGap = 8;

const char* const kModule = "rest/crmServiceInfo";
const char* const kPerSize = "10";

// The page number of a page index this screen wrote; 1 for anything else.
long long pageNumber(const std::string& text)
{
    long long value = 1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 1;
}

}

SearchAddressViewController::SearchAddressViewController() = default;

SearchAddressViewController::~SearchAddressViewController() = default;

std::shared_ptr<SearchAddressViewController> SearchAddressViewController::self()
{
    return std::static_pointer_cast<SearchAddressViewController>(shared_from_this());
}

void SearchAddressViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("地址认证");

    auto root = view();
    double width = ui::Window::screenSize().width;
    // The button and footer closures hold the screen weakly, since the screen owns those views and
    // a strong hold would keep it alive forever.
    std::weak_ptr<SearchAddressViewController> weak = self();
    auto fieldDelegate = std::static_pointer_cast<ui::TextFieldDelegate>(self());

    m_searchArea = ui::make<ui::View>(ui::Rect(0, 0, width, kSearchAreaHeight));
    m_searchArea->setBackgroundColor(ui::Color::whiteColor());
    // Four fields share the width with five gaps: on a 375-wide screen each is (375 - 50) / 4 =
    // 81.25 wide.
    double fieldWidth = (width - 5 * kMargin) / 4;
    auto makeField = [&](int index, const std::string& placeholder, ui::ReturnKeyType returnKey) {
        auto field = ui::make<ui::TextField>(
            ui::Rect(kMargin + index * (fieldWidth + kMargin), kMargin, fieldWidth, kFieldHeight));
        field->setPlaceholder(placeholder);
        field->setFont(ui::Font::systemFont(14));
        field->setTextAlignment(ui::TextAlignment::Center);
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field->setReturnKeyType(returnKey);
        field->setDelegate(fieldDelegate);
        m_searchArea->addSubview(field);
        return field;
    };
    m_buildNumberField = makeField(0, "楼栋", ui::ReturnKeyType::Next);
    m_unitNumberField = makeField(1, "单元", ui::ReturnKeyType::Next);
    m_floorNumberField = makeField(2, "楼层", ui::ReturnKeyType::Next);
    m_roomNumberField = makeField(3, "房号", ui::ReturnKeyType::Search);

    m_searchButton = ui::Button::make(ui::Rect(kMargin, 2 * kMargin + kFieldHeight, width - 2 * kMargin, 40));
    m_searchButton->setTitle("搜索", ui::Normal);
    m_searchButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_searchButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_searchButton->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    m_searchButton->setCornerRadius(4);
    m_searchButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchButtonClicked();
    });
    m_searchArea->addSubview(m_searchButton);

    m_table = ui::make<ui::TableView>(ui::Rect(0, kSearchAreaHeight + kListGap, width,
        std::max(0.0, root->bounds().height() - kSearchAreaHeight - kListGap)));
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Result rows are plain default-style cells showing only the address.
    m_table->registerCell(CellIdentifier,
        [] { return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, CellIdentifier); });
    // No separator lines below the last row.
    m_table->setTableFooterView(ui::make<ui::View>());
    m_pageIndex = "1";
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadNextPage();
    };
    m_table->setLoadMoreFooter(footer);

    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_table, 0);
    root->insertSubview(m_searchArea, 1);
}

void SearchAddressViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    // The same frame as viewDidLoad, redone for the view's current bounds and clamped at zero
    // height.
    m_table->setFrame(ui::Rect(0, kSearchAreaHeight + kListGap, bounds.width(),
        std::max(0.0, bounds.height() - kSearchAreaHeight - kListGap)));
}

// Searching.

void SearchAddressViewController::searchButtonClicked()
{
    // Page 1 is both the page asked for and the page restored on failure, so a failed new search
    // leaves the index at 1.
    m_pageIndex = "1";
    search("1");
}

void SearchAddressViewController::loadNextPage()
{
    // asked is the last page requested. The index moves one past it for the request and falls back
    // to asked if that page fails: with index "2", page 3 is sent and a failure puts back "2".
    auto asked = m_pageIndex;
    m_pageIndex = std::to_string(pageNumber(asked) + 1);
    search(asked);
}

void SearchAddressViewController::search(std::string pageOnFailure)
{
    Parameters parameters {
        { "houseBuiding", Common::vaildString(m_buildNumberField->text()) },
        { "houseCell", Common::vaildString(m_unitNumberField->text()) },
        { "houseFloor", Common::vaildString(m_floorNumberField->text()) },
        { "houseRoom", Common::vaildString(m_roomNumberField->text()) },
    };
    // The project id is sent only when the opener set one.
    if (m_projectId)
        parameters.emplace_back("projectId", *m_projectId);
    parameters.emplace_back("pageNum", m_pageIndex);
    parameters.emplace_back("perSize", kPerSize);

    // The callbacks hold the screen strongly, so it stays alive until the answer or the failure
    // arrives.
    auto page = self();
    // Bumping the counter makes every earlier search's answer stale.
    auto number = ++m_searchNumber;
    auto asked = m_pageIndex;
    // An answer to a search that a newer one replaced changes nothing; the newer one ends the loading.
    getArrayFromServer(
        kModule, "getHouserInfoByParam", std::string("POST"), parameters, "houseInfo",
        [page, number, asked](RecordList records) {
            if (number != page->m_searchNumber)
                return;
            // A first-page answer replaces the list; any later page is appended.
            if (asked == "1")
                page->m_searchResultArray.clear();
            // An empty page only shows the toast; the list keeps what it had.
            if (records.empty())
                Common::showBottomToast("已加载全部数据");
            for (auto& record : records)
                page->m_searchResultArray.push_back(std::move(record));
            // Clears a failure notice left by an earlier search before showing the new rows.
            page->m_table->hideLoadFailure();
            page->m_table->loadMoreFooter()->endLoading();
            page->m_table->reloadData();
        },
        RequestFailure::said(
            [page, number, asked, pageOnFailure = std::move(pageOnFailure)](const RequestError& error) {
                // The newer search that replaced this one says its own outcome.
                if (number != page->m_searchNumber)
                    return;
                // The page that failed was not loaded: the next scroll asks for it again.
                page->m_pageIndex = pageOnFailure;
                page->m_table->loadMoreFooter()->endLoading();
                // A search that did not come is not one that found nothing, and the houses of the search before
                // are not its answer: the list says the failure, with a way to search again.
                bool firstPage = asked == "1";
                if (firstPage) {
                    page->m_searchResultArray.clear();
                    page->m_table->reloadData();
                }
                // The retry for a first page starts a new search. For a later page it calls
                // loadNextPage, which asks for the same page again because its index was just
                // restored.
                showListLoadFailure(*page->m_table, failureText(error), page,
                    firstPage ? &SearchAddressViewController::searchButtonClicked
                              : &SearchAddressViewController::loadNextPage);
            }));
}

// Table.

int SearchAddressViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_searchResultArray.size());
}

std::shared_ptr<ui::TableViewCell> SearchAddressViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(CellIdentifier);
    // at checks the row against the list and throws if it is out of range.
    auto& record = m_searchResultArray.at(static_cast<size_t>(indexPath.row));
    auto address = record.find("address");
    // A record without an address shows an empty row.
    cell->textLabel()->setText(address == record.end() ? std::string() : address->second);
    cell->textLabel()->setFont(ui::Font::systemFont(14));
    return cell;
}

void SearchAddressViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    // Rows beyond the list are ignored.
    if (row >= m_searchResultArray.size())
        return;
    // Holds the screen while the callback runs and the screen is popped, either of which may drop
    // the last other hold on it.
    auto keepAlive = self();
    if (didFinishSelectAddress)
        didFinishSelectAddress(m_searchResultArray[row]);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// Keyboard.

bool SearchAddressViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Return moves from building to unit to floor to room; on the room field it starts a search
    // from page 1, as the search button does.
    if (&field == m_buildNumberField.get()) {
        m_unitNumberField->becomeFirstResponder();
    } else if (&field == m_unitNumberField.get()) {
        m_floorNumberField->becomeFirstResponder();
    } else if (&field == m_floorNumberField.get()) {
        m_roomNumberField->becomeFirstResponder();
    } else if (&field == m_roomNumberField.get()) {
        m_pageIndex = "1";
        search("1");
        dismissKeyboard();
    }
    return true;
}

void SearchAddressViewController::dismissKeyboard()
{
    for (auto& field : { m_buildNumberField, m_unitNumberField, m_floorNumberField, m_roomNumberField })
        field->resignFirstResponder();
}

std::shared_ptr<ui::GestureRecognizer> SearchAddressViewController::tapGesture()
{
    // Created once and kept, so the recognizer removed when the keyboard hides is the same one
    // that was added.
    if (!m_tapGesture) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        std::weak_ptr<SearchAddressViewController> weak = self();
        tap->onAction = [weak](ui::GestureRecognizer&) {
            if (auto page = weak.lock())
                page->dismissKeyboard();
        };
        m_tapGesture = tap;
    }
    return m_tapGesture;
}

void SearchAddressViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // While the keyboard is up, a tap anywhere on the view dismisses it.
    view()->addGestureRecognizer(tapGesture());
}

void SearchAddressViewController::keyboardDidHide()
{
    BaseViewController::keyboardDidHide();
    // Nothing to remove if the keyboard was never shown.
    if (m_tapGesture)
        view()->removeGestureRecognizer(m_tapGesture);
}
