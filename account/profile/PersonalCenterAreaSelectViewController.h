#pragma once

#include "account/profile/DistinctModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The region picker: a province from the server's list, then a city of that province, on one page. The
// choice goes back through distinctData as copies of the two records (ids and names), and the picker pops.
class PersonalCenterAreaSelectViewController : public BaseViewController,
                                               public ui::TableViewDataSource,
                                               public ui::TableViewDelegate {
public:
    using DistinctData = std::function<void(DistinctModel province, DistinctModel city)>;

    // Provinces on screen; a province tapped and its cities asked for (the provinces stay on screen until
    // they come); the cities on screen.
    enum class Step { Provinces, AwaitingCities, Cities };

    PersonalCenterAreaSelectViewController();
    ~PersonalCenterAreaSelectViewController() override;

    std::string className() const override { return "PersonalCenterAreaSelectViewController"; }

    // Called once, after a city is tapped and before the picker pops; never when the resident goes back.
    DistinctData distinctData;
    void setDistinctData(DistinctData callback) { distinctData = std::move(callback); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // 0 in the province step, 1 from the moment a province is tapped.
    int64_t selType() const { return m_step == Step::Provinces ? 0 : 1; }
    Step step() const { return m_step; }
    const std::vector<std::shared_ptr<DistinctModel>>& data() const { return m_data; }
    const std::optional<DistinctModel>& pro() const { return m_pro; }
    const std::optional<DistinctModel>& city() const { return m_city; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    // The list request: provinces, or the cities of the chosen province.
    void getDataFromServer();
    // A tap on a row of the list on screen.
    void didSelectRow(size_t row);

    // Table
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterAreaSelectViewController> self();
    void showList(const RecordList& records);

    Step m_step { Step::Provinces };
    std::vector<std::shared_ptr<DistinctModel>> m_data;
    std::optional<DistinctModel> m_pro;
    std::optional<DistinctModel> m_city;
    std::shared_ptr<ui::TableView> m_tableView;
};
