#pragma once

#include "app/BaseViewController.h"
#include "app/Record.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class GestureRecognizer;
}

// Finds houses of a project by building, unit, floor and room, a page of ten at a time as the list is
// scrolled to its end, and hands the house the resident taps back to the opener.
class SearchAddressViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TextFieldDelegate {
public:
    static constexpr const char* CellIdentifier = "SearchAddressTableViewCellReuseIdentifier";

    SearchAddressViewController();
    ~SearchAddressViewController() override;

    std::string className() const override { return "SearchAddressViewController"; }

    const std::optional<std::string>& projectId() const { return m_projectId; }
    void setProjectId(std::optional<std::string> projectId) { m_projectId = std::move(projectId); }
    // Receives the record of the house tapped.
    std::function<void(const Record&)> didFinishSelectAddress;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    // A new search from the first page.
    void searchButtonClicked();
    // The page after the last one asked for.
    void loadNextPage();

    const std::string& pageIndex() const { return m_pageIndex; }
    const RecordList& searchResultArray() const { return m_searchResultArray; }

    std::shared_ptr<ui::TextField> buildNumberField() const { return m_buildNumberField; }
    std::shared_ptr<ui::TextField> unitNumberField() const { return m_unitNumberField; }
    std::shared_ptr<ui::TextField> floorNumberField() const { return m_floorNumberField; }
    std::shared_ptr<ui::TextField> roomNumberField() const { return m_roomNumberField; }
    std::shared_ptr<ui::Button> searchButton() const { return m_searchButton; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }

    // Table
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Fields: the return key goes on to the next field; on the room field it searches.
    bool textFieldShouldReturn(ui::TextField&) override;

private:
    std::shared_ptr<SearchAddressViewController> self();
    // Asks for the page in pageIndex; a failure puts back the page asked for before.
    void search(std::string pageOnFailure);
    void dismissKeyboard();
    std::shared_ptr<ui::GestureRecognizer> tapGesture();

    std::optional<std::string> m_projectId;
    std::string m_pageIndex { "1" };
    RecordList m_searchResultArray;
    // Counts the searches sent; only the newest one's answer changes the list or the page.
    uint64_t m_searchNumber { 0 };

    std::shared_ptr<ui::View> m_searchArea;
    std::shared_ptr<ui::TextField> m_buildNumberField;
    std::shared_ptr<ui::TextField> m_unitNumberField;
    std::shared_ptr<ui::TextField> m_floorNumberField;
    std::shared_ptr<ui::TextField> m_roomNumberField;
    std::shared_ptr<ui::Button> m_searchButton;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::GestureRecognizer> m_tapGesture;
};
