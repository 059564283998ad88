/*
 * Declares the customer-service hub controller, which is its own collection view data source and
 * flow-layout delegate. It fixes the tile and header heights and one answer text shown for every
 * question. It keeps the tile and question lists, the row of the one unfolded question and the
 * collection view.
 */
#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// "客服中心": a fixed hub with no request of its own. A header with property messages and the hotline,
// eight service tiles, and five frequent questions that unfold in place, one at a time.
class CustomerServiceCenterViewController : public BaseViewController,
                                            public ui::CollectionViewDataSource,
                                            public ui::CollectionViewDelegateFlowLayout {
public:
    // The tile item height; each tile's width is a quarter of the screen.
    static constexpr double TileHeight = 105;
    // The header above the tiles is this tall; the header above the questions is 20.
    static constexpr double TileHeaderHeight = 208;
    static constexpr double QuestionHeaderHeight = 20;
    // The same answer is shown under every question, and sizeCellHeight measures it.
    static inline const std::string kAnswer {
        "家里的卫生如果不搞好，往往会为细菌、病毒提供生存空间，给自己和家人的健康带来威胁!但你知道吗?我们家里有好些个“癌症死角”，经常被大家所忽视!这无形中加大了我们患癌的风险!"
    };

    std::string className() const override { return "CustomerServiceCenterViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void registNibForCollectionVew();
    void toPropertyMessage();
    void toHotline();
    // The unfolded question's item height for kAnswer at the current screen width.
    double sizeCellHeight() const;

    // Each tile: image name and title.
    const std::vector<std::vector<std::string>>& propertyArray() const { return m_propertyArray; }
    const std::vector<std::string>& msgArray() const { return m_msgArray; }
    // The row of the open question in section 1, or empty when all questions are folded.
    std::optional<int> msgSelIndexPath() const { return m_msgSelIndexPath; }
    std::shared_ptr<ui::CollectionView> collection() const { return m_collection; }

    int numberOfSectionsInCollectionView(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView&, const std::string& kind, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    ui::EdgeInsets insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    ui::Size referenceSizeForHeaderInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;
    ui::Size referenceSizeForFooterInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override;

private:
    // A shared pointer to this controller; it requires the controller to be owned by one already.
    std::shared_ptr<CustomerServiceCenterViewController> self();
    void push(std::shared_ptr<ui::ViewController> page);

    std::vector<std::vector<std::string>> m_propertyArray;
    std::vector<std::string> m_msgArray;
    std::optional<int> m_msgSelIndexPath;
    std::shared_ptr<ui::CollectionView> m_collection;
};
