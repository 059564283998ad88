/*
 * Builds the picker's screen and answers its table and search bar. viewDidLoad resets every list
 * and id, makes the search bar the table's header, registers the three cell kinds and only then
 * asks for the projects, so a reply finds the table ready. The table has two modes switched by
 * m_isSearch: a search shows one section of matches from all projects, or a hint cell when none
 * match; otherwise section 0 is the nearby block and each later section is one city group, so
 * section n reads group n - 1. Every choice, from a row or the nearby block, ends in
 * didSelctedCity.
 */
#include "account/pickers/QCPChooseCityController.h"

#include "account/PersonalCenterSuggestViewController.h"
#include "account/pickers/QCPCityHeaderView.h"
#include "account/pickers/QCPSearchHintCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cctype>

namespace {

// The height of a project row, in a city section and among search matches alike.
constexpr double kCityRowHeight = 44;

// Lowers byte by byte with std::tolower; in the default C locale only ASCII letters change, so the
// UTF-8 bytes of Chinese text pass through and still match as typed.
std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text)
{
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The reverse search stops at the first kept character, so "  ab " gives "ab" and a text of
    // only spaces gives begin equal to end, an empty string.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

// Removes every white-space byte: "bei jing" becomes "beijing".
std::string withoutSpaces(std::string text)
{
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

// The part must already be in lower case. An absent field or an empty part never matches.
bool containsIgnoringCase(const std::optional<std::string>& field, const std::string& lowerPart)
{
    return field && !lowerPart.empty() && lowercased(*field).find(lowerPart) != std::string::npos;
}

}

// shared_from_this needs the picker to be owned by a shared_ptr before viewDidLoad; otherwise it
// throws std::bad_weak_ptr.
std::shared_ptr<QCPChooseCityController> QCPChooseCityController::self()
{
    return std::static_pointer_cast<QCPChooseCityController>(shared_from_this());
}

void QCPChooseCityController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The location strings start empty rather than absent.
    m_lon = m_lat = m_loc = "";
    clearLists();
    m_searchCities.clear();
    // "0" stands for no project chosen, nearby or by hand.
    m_selectProjectId = m_nearlyProjectId = std::string("0");
    m_isSearch = false;
    setTitle("选择项目");
    // The first choice has no way back: the app cannot go on without an estate, so no key closes it either.
    if (!m_isRootVC)
        setNavBarLeftItemAsBackArrow();
    setModalInPresentation(m_isRootVC);

    auto root = view();
    double width = root->bounds().width();
    // The bar spans the root view's width and is 44 points tall; as the table's header it scrolls
    // with the rows.
    m_searchBar = ui::make<ui::SearchBar>(ui::Rect(0, 0, width, 44));
    m_searchBar->setPlaceholder("请输入项目中文名称");
    m_searchBar->textField()->setKeyboardType(ui::KeyboardType::Default);
    m_searchBar->setBackgroundColor(ui::Color::white(0.95));
    m_searchBar->setBorderWidth(0.5);
    m_searchBar->setBorderColor(ui::Color::white(0.7));
    m_searchBar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(self()));

    m_tableView = ui::make<ui::TableView>(root->bounds());
    m_tableView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_tableView->setSeparatorColor(ui::Color::white(221.0 / 255));
    m_tableView->setSectionIndexColor(ui::Color::redColor());
    m_tableView->setTableHeaderView(m_searchBar);
    // Plain project rows: white background and a 15-point label in dark grey.
    m_tableView->registerCell("CityCell", [] {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "CityCell");
        cell->setBackgroundColor(ui::Color::whiteColor());
        cell->textLabel()->setFont(ui::Font::systemFont(15));
        cell->textLabel()->setTextColor(ui::Color::white(0.2));
        return cell;
    });
    m_tableView->registerCell("CityGroupCell", [] { return QCPCityGroupCell::make("CityGroupCell"); });
    m_tableView->registerCell("CityHintCell", [] { return QCPSearchHintCell::make("CityHintCell"); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_tableView, 0);

    // Asked last, once the table and its data source are in place, so the reply can reload the
    // table.
    getLocationData();
}

void QCPChooseCityController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The table follows the view's bounds at each layout, as on rotation or a change of bars.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

// Search matches are not cleared here; viewDidLoad clears them on their own.
void QCPChooseCityController::clearLists()
{
    m_cityDatas.clear();
    m_recordCityData.clear();
    m_arraySection.clear();
    m_citySection.clear();
    m_cityDic.clear();
    m_commonCityData.clear();
    m_noChSection.clear();
}

void QCPChooseCityController::reloadTable()
{
    if (m_tableView)
        m_tableView->reloadData();
}

// Search

void QCPChooseCityController::searchWithText(const std::string& text)
{
    // Each call rebuilds the matches from all projects in m_recordCityData, so deleting letters
    // widens the search again.
    m_searchCities.clear();
    auto typed = trimmed(text);
    // A text of only spaces leaves search mode and shows the full list.
    m_isSearch = !typed.empty();
    if (m_isSearch) {
        auto name = lowercased(typed);
        // Letters typed with spaces between syllables still find the run-together keys.
        auto letters = withoutSpaces(name);
        for (auto& city : m_recordCityData) {
            // The name and the initials are compared with the typed spaces kept, pinyin and short
            // name without them: "yang guang" becomes "yangguang" and finds the pinyin
            // "yangguanghuayuan".
            if (containsIgnoringCase(city->projectName, name) || containsIgnoringCase(city->pinyin, letters)
                || containsIgnoringCase(city->shortName, letters) || containsIgnoringCase(city->initials, name))
                m_searchCities.push_back(city);
        }
    }
    reloadTable();
}

void QCPChooseCityController::searchBarTextDidBeginEditing(ui::SearchBar& bar)
{
    // The cancel button appears only while editing, with its own title and a 16-point font.
    bar.setShowsCancelButton(true, true);
    auto cancel = bar.cancelButton();
    cancel->setTitle("取消", ui::Normal);
    cancel->titleLabel()->setFont(ui::Font::systemFont(16));
}

void QCPChooseCityController::textDidChange(ui::SearchBar&, const std::string& text) { searchWithText(text); }

// Matches already follow each keystroke, so the search key only hides the keyboard.
void QCPChooseCityController::searchBarSearchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

void QCPChooseCityController::searchBarCancelButtonClicked(ui::SearchBar& bar)
{
    bar.setShowsCancelButton(false, true);
    bar.setText("");
    bar.resignFirstResponder();
    // Cancelling empties the text, leaves search mode and brings back the whole list.
    m_isSearch = false;
    m_searchCities.clear();
    reloadTable();
}

void QCPChooseCityController::openSuggestionPage()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<PersonalCenterSuggestViewController>(), true);
}

// Table

int QCPChooseCityController::numberOfSectionsInTableView(ui::TableView&)
{
    // For example, three city groups give four sections in normal mode: the nearby block and one
    // per group.
    return m_isSearch ? 1 : static_cast<int>(m_cityDatas.size()) + 1;
}

int QCPChooseCityController::numberOfRowsInSection(ui::TableView&, int section)
{
    if (m_isSearch)
        return std::max<int>(1, static_cast<int>(m_searchCities.size()));
    if (section == 0)
        return m_isLocation && *m_isLocation == "N" ? 0 : 1;
    // at() throws for a section beyond the groups, so the section count and m_cityDatas must
    // change together.
    return static_cast<int>(m_cityDatas.at(static_cast<size_t>(section - 1))->arrayCitys.size());
}

std::shared_ptr<ui::TableViewCell> QCPChooseCityController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    std::shared_ptr<QCPCity> city;
    if (m_isSearch) {
        if (m_searchCities.empty())
            return table.dequeueReusableCellWithIdentifier("CityHintCell");
        city = m_searchCities.at(static_cast<size_t>(indexPath.row));
    } else if (indexPath.section == 0) {
        auto cell
            = std::static_pointer_cast<QCPCityGroupCell>(table.dequeueReusableCellWithIdentifier("CityGroupCell"));
        cell->noDataLabel()->setText(noNearbyText());
        cell->setDelegate(std::static_pointer_cast<QCPCityGroupCellDelegate>(self()));
        cell->setCityArray(m_commonCityData);
        // The refresh closure holds the picker weakly, so a cell kept by the table does not keep
        // the picker alive, and after the picker is gone a refresh does nothing.
        std::weak_ptr<QCPChooseCityController> weak = self();
        cell->onRefresh = [weak] {
            if (auto picker = weak.lock()) {
                // The progress HUD is shown before the reload starts.
                picker->HUD().show(true);
                picker->getLocationData();
            }
        };
        return cell;
    } else {
        auto& group = m_cityDatas.at(static_cast<size_t>(indexPath.section - 1));
        city = group->arrayCitys.at(static_cast<size_t>(indexPath.row));
    }
    auto cell = table.dequeueReusableCellWithIdentifier("CityCell");
    cell->textLabel()->setText(city->projectName.value_or(""));
    return cell;
}

std::vector<std::string> QCPChooseCityController::sectionIndexTitlesForTableView(ui::TableView&)
{
    if (m_isSearch)
        return {};
    return m_noChSection;
}

int QCPChooseCityController::sectionForSectionIndexTitle(ui::TableView&, const std::string& title, int index)
{
    // The section of the letter's first city in reply order. That is where the letter's first position
    // in the sorted letters points when the server sends its cities in letter order, and it is still the
    // letter's city when it does not.
    auto first = std::find(m_arraySection.begin(), m_arraySection.end(), title);
    if (first != m_arraySection.end())
        return 1 + static_cast<int>(first - m_arraySection.begin());
    // A title missing from m_arraySection falls back to its place in the index, shifted past the
    // nearby block.
    return index + 1;
}

double QCPChooseCityController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (m_isSearch)
        return m_searchCities.empty() ? QCPSearchHintCell::Height : kCityRowHeight;
    if (indexPath.section == 0)
        return QCPCityGroupCell::getCellHeightOfCityArray(m_commonCityData);
    return kCityRowHeight;
}

double QCPChooseCityController::heightForHeaderInSection(ui::TableView&, int section)
{
    // Neither search matches nor the nearby block has a section header.
    if (m_isSearch || section == 0)
        return 0;
    return QCPCityHeaderView::Height;
}

std::shared_ptr<ui::View> QCPChooseCityController::viewForHeaderInSection(ui::TableView& table, int section)
{
    if (m_isSearch || section == 0)
        return nullptr;
    // A new header is made at each call; none is reused.
    auto header = QCPCityHeaderView::make("CityHeaderView");
    header->setFrame(ui::Rect(0, 0, table.bounds().width(), QCPCityHeaderView::Height));
    header->titleLabel()->setText(m_citySection.at(static_cast<size_t>(section - 1)));
    return header;
}

void QCPChooseCityController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The row is deselected first, so it does not stay highlighted behind a pushed or replaced
    // page.
    table.deselectRowAtIndexPath(indexPath, true);
    if (m_isSearch) {
        // Tapping the hint cell of an empty search opens the suggestion page instead of choosing.
        if (m_searchCities.empty())
            openSuggestionPage();
        else
            didSelctedCity(m_searchCities.at(static_cast<size_t>(indexPath.row)));
        return;
    }
    // The nearby block chooses through its own buttons.
    if (indexPath.section == 0)
        return;
    auto& group = m_cityDatas.at(static_cast<size_t>(indexPath.section - 1));
    didSelctedCity(group->arrayCitys.at(static_cast<size_t>(indexPath.row)));
}

// The nearby block's buttons choose through the same path as a tapped row.
void QCPChooseCityController::cityGroupCellDidSelectCity(const std::shared_ptr<QCPCity>& city) { didSelctedCity(city); }
