#include "orders/PersonalCenterMyOrderTrackViewController.h"

#include "app/Common.h"
#include "orders/PersonalCenterMyOrderTrackCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kMargin = 10;
constexpr double kHeaderHeight = 70;
constexpr double kCaptionWidth = 80;

std::shared_ptr<ui::Label> makeLabel(const std::string& text, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(colour);
    return label;
}

}

std::shared_ptr<PersonalCenterMyOrderTrackViewController> PersonalCenterMyOrderTrackViewController::self()
{
    return std::static_pointer_cast<PersonalCenterMyOrderTrackViewController>(shared_from_this());
}

void PersonalCenterMyOrderTrackViewController::initData(
    const std::string& orderId, const std::string& orderNum, const std::string& orderState, int orderType)
{
    m_orderId = orderId;
    m_orderNum = orderNum;
    m_orderState = orderState;
    m_orderType = orderType;
}

void PersonalCenterMyOrderTrackViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("订单跟踪");
    m_orderTracks.clear();

    m_header = ui::make<ui::View>();
    m_header->setBackgroundColor(ui::Color::whiteColor());
    const auto grey = ui::Color::rgb255(120, 120, 120);
    m_idCaption = makeLabel("订单编号：", grey);
    m_statusCaption = makeLabel("订单状态：", grey);
    m_id = makeLabel(m_orderNum, ui::Color::rgb255(57, 57, 57));
    m_status = makeLabel(m_orderState, ui::Color::rgb255(246, 131, 29));
    for (auto& label : { m_idCaption, m_statusCaption, m_id, m_status })
        m_header->addSubview(label);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(PersonalCenterMyOrderTrackCell::ReuseIdentifier, [] { return PersonalCenterMyOrderTrackCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
    view()->insertSubview(m_header, 1);

    initBasicDataInfo();
}

void PersonalCenterMyOrderTrackViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    double valueWidth = std::max(0.0, bounds.width() - 2 * kMargin - kCaptionWidth);
    m_header->setFrame(ui::Rect(0, 0, bounds.width(), kHeaderHeight));
    m_idCaption->setFrame(ui::Rect(kMargin, 10, kCaptionWidth, 22));
    m_id->setFrame(ui::Rect(kMargin + kCaptionWidth, 10, valueWidth, 22));
    m_statusCaption->setFrame(ui::Rect(kMargin, 38, kCaptionWidth, 22));
    m_status->setFrame(ui::Rect(kMargin + kCaptionWidth, 38, valueWidth, 22));
    double top = kHeaderHeight + kMargin;
    m_tableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void PersonalCenterMyOrderTrackViewController::initBasicDataInfo()
{
    m_orderTracks.clear();
    getDataFromServer();
}

void PersonalCenterMyOrderTrackViewController::getDataFromServer()
{
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderTrack", std::string("GET"), Parameters { { "orderId", m_orderId } }, "result",
        [page](RecordList records) {
            for (auto& record : records)
                page->m_orderTracks.push_back(BaseModel::fromDictionary<OrderTrackModel>(record));
            page->m_tableView->reloadData();
        },
        [](const RequestError&) { Common::showBottomToast("无法连接到网络，请检查网络后重试"); });
}

double PersonalCenterMyOrderTrackViewController::rowHeightForText(const std::string& trackDesc)
{
    double height = OrderTrackModel::descriptionHeight(trackDesc);
    return height < 20 ? 120 : height + 70;
}

int PersonalCenterMyOrderTrackViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_orderTracks.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyOrderTrackViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderTrackCell::ReuseIdentifier));
    if (!cell)
        cell = PersonalCenterMyOrderTrackCell::make();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_orderTracks.size()))
        cell->setCellText(*m_orderTracks[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double PersonalCenterMyOrderTrackViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_orderTracks.size()))
        return 120;
    return rowHeightForText(m_orderTracks[static_cast<size_t>(indexPath.row)]->trackDesc.value_or(""));
}
