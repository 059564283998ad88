#pragma once

#include "account/pickers/SelectNeighborhoodViewController.h"
#include "app/BaseViewController.h"
#include "app/PhotoSlotRow.h"
#include "neighbourhood/houses/HouseDetailModel.h"
#include "neighbourhood/houses/HouseSelectorModel.h"
#include "neighbourhood/houses/viewingtimes/HousesLookTimeViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewControllerTableViewCell.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class TextView;
class View;
}

// "房屋信息": the form that publishes a house for long rent ("0"), short rent ("1") or sale ("2"), or edits a
// listing of the resident's that still waits for review (edit mode, given its record id). Texts are typed in
// the rows, options chosen from the server's selector lists, six descriptions and the viewing time come from
// their own pages, and up to three photos are uploaded and registered under the listing's own id as soon as
// they are picked. One request sends the listing; on "1" the form closes.
//
// In edit mode the form is filled from the listing, its kind, options and descriptions included; until the
// listing has been shown it neither sends nor takes photos, so that an empty form never overwrites it.
class HousesServicesBuildingInfoViewController : public BaseViewController,
                                                 public HousesServicesBuildingInfoViewControllerTableViewCellDelegate,
                                                 public HousesLookTimeDelegate,
                                                 public SelectNeighborhoodDelegate,
                                                 public ui::ActionSheetDelegate,
                                                 public media::ImagePickerControllerDelegate,
                                                 public ui::TableViewDataSource,
                                                 public ui::TableViewDelegate {
public:
    enum class Kind { LongRent, ShortRent, Sell };
    // The option lists, in the order of their sheet tags (256 to 260).
    enum Selector { RoomType, Orientation, HouseType, Property, PropertyInhande, SelectorCount };

    static constexpr int MaxPhotos { 3 };
    static constexpr int PhotoSheetTag { 255 };
    static constexpr int FirstSelectorTag { 256 };
    static const std::array<const char*, SelectorCount> selectorElements;

    std::string className() const override { return "HousesServicesBuildingInfoViewController"; }

    const std::string& recordId() const { return m_recordId; }
    void setRecordId(const std::string& recordId) { m_recordId = recordId; }
    bool isEditMode() const { return !m_recordId.empty(); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    void clickLongRent();
    void clickShortRent();
    void clickSell();
    void clickDistinct();
    void clickCamera();
    void clickCommit();
    void selectRow(int section, int row);

    // What a row shows: its label and kind texts, with the value appended when there is one.
    std::vector<std::string> rowData(int section, int row) const;
    int rowCount(int section) const;
    // The parameters of "uploadHouseInfo" as the form stands.
    Parameters commitParameters() const;
    // The label of the first row a listing cannot do without ("标题", then the price of the kind) while it is
    // empty; nothing when the form may be sent.
    std::optional<std::string> missingField() const;

    Kind kind() const { return m_kind; }
    const std::string& projectId() const { return m_projectId; }
    const std::string& uuidStr() const { return m_uuidStr; }
    const std::array<std::string, 7>& sec1Data() const { return m_sec1Data; }
    const std::array<std::string, 3>& sec2Data() const { return m_sec2Data; }
    const std::vector<std::string>& descDetail() const { return m_descDetail; }
    const std::vector<HouseSelectorModel>& selectorArray(Selector which) const { return m_selectors[which]; }
    int selected(Selector which) const { return m_selected[which]; }
    void choose(Selector which, int index);
    // The listing has been shown (always, for a new one): sending and photos are allowed.
    bool loaded() const { return m_loaded; }
    bool submitting() const { return m_submitting; }
    // The listing's photos shown in edit mode and those picked here.
    int picCount() const { return static_cast<int>(m_listingPhotos.size() + m_photos.size()); }
    const std::vector<std::string>& listingPhotos() const { return m_listingPhotos; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_slotRow.slot(tag); }

    const std::shared_ptr<ui::TableView>& table() const { return m_table; }
    const std::shared_ptr<ui::Button>& longRentBtn() const { return m_longRentBtn; }
    const std::shared_ptr<ui::Button>& shortRentBtn() const { return m_shortRentBtn; }
    const std::shared_ptr<ui::Button>& sellBtn() const { return m_sellBtn; }
    const std::shared_ptr<ui::Button>& commitButton() const { return m_commitButton; }
    const std::shared_ptr<ui::Label>& area() const { return m_area; }
    const std::shared_ptr<ui::TextView>& address() const { return m_address; }

    // From the cells, the description page, the viewing-time page and the project picker.
    void textFiledShouldEditEnd(HousesServicesBuildingInfoViewControllerTableViewCell& cell, const std::string& inputText) override;
    void setDescriptions(const std::vector<std::string>& texts) { m_descDetail = texts; }
    void selHousesLookTime(const std::string& text) override;
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override;

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override { return rowCount(section); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    double heightForHeaderInSection(ui::TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    struct Photo {
        uint64_t serial { 0 };
        ui::Image image;
    };

    std::shared_ptr<HousesServicesBuildingInfoViewController> self();
    void buildHead(double width);
    void buildFooter(double width);
    void selectKind(Kind kind);
    void endEditing();
    void loadSelectors();
    void loadDetail();
    void fill(const HouseDetailModel& house);
    void showSelector(Selector which);
    void openPicker(media::ImagePickerController::SourceType source);
    void sendPhoto(const Photo& photo);
    void dropPhoto(uint64_t serial);
    void showPhotos();
    // The detailId of the chosen option, "" when none is chosen.
    std::string chosenId(Selector which) const;

    std::string m_recordId;
    std::string m_projectId;
    std::string m_uuidStr;
    Kind m_kind { Kind::LongRent };
    std::array<std::string, 7> m_sec1Data;
    std::array<std::string, 3> m_sec2Data;
    std::array<std::vector<HouseSelectorModel>, SelectorCount> m_selectors;
    // Why the choices did not come, until they do.
    std::optional<std::string> m_selectorsFailure;
    std::array<int, SelectorCount> m_selected { -1, -1, -1, -1, -1 };
    std::vector<std::string> m_descDetail;
    std::optional<HouseDetailModel> m_houseDetail;
    bool m_loaded { true };
    bool m_submitting { false };
    // Addresses of the photos the listing had when it was loaded; they take the first slots.
    std::vector<std::string> m_listingPhotos;
    std::vector<Photo> m_photos;
    uint64_t m_photoSerial { 0 };

    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::Button> m_longRentBtn, m_shortRentBtn, m_sellBtn;
    std::shared_ptr<ui::Label> m_area;
    std::shared_ptr<ui::TextView> m_address;
    PhotoSlotRow m_slotRow;
    std::shared_ptr<ui::Button> m_commitButton;
};
