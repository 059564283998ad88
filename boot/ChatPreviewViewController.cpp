/*
 * Shows a fixed conversation of four messages. Each record becomes a ChartMessage and then a
 * ChartCellFrame kept in m_frames. The table reads those frames, as its own data source and
 * delegate, for its row count, its cells and its row heights. The input bar sits below the table,
 * and viewWillLayoutSubviews sizes both from the view's bounds.
 */
#include "boot/ChatPreviewViewController.h"

#include "home/service/ChartCell.h"
#include "home/service/ChartMessage.h"
#include "home/service/KeyBordVIew.h"

void ChatPreviewViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("客服");
    setNavBarLeftItemAsBackArrow();
    view()->setBackgroundColor(ui::Color::rgb255(240, 240, 240));

    const Record messages[] {
        { { "type", "0" }, { "icon", "head" }, { "CreateTime", "2026-12-13 09:02" },
            { "content", "您好，这里是物业服务中心，请问有什么可以帮您？" } },
        { { "type", "1" }, { "icon", "head" }, { "CreateTime", "2026-12-13 09:03" },
            { "content", "3栋2单元的电梯今天早上停了，什么时候能修好？" } },
        { { "type", "0" }, { "icon", "head" }, { "CreateTime", "2026-12-13 09:05" },
            { "content", "维修师傅已经在路上了，预计十点前恢复运行，给您带来不便敬请谅解。" } },
        { { "type", "1" }, { "icon", "head" }, { "CreateTime", "2026-12-13 09:06" }, { "content", "好的，谢谢！" } },
    };
    // The frames are filled before the table is made, so the first row count the table asks for is
    // already four.
    for (auto& each : messages) {
        ChartMessage message;
        message.setDict(each);
        ChartCellFrame frame;
        frame.setChartMessage(message);
        m_frames.push_back(frame);
    }

    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this works only while the controller is owned by a shared_ptr, as the
    // make_shared in DemoScreens' plain opener gives it.
    m_table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    m_table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    view()->addSubview(m_table);
    m_inputBar = KeyBordVIew::make(ui::Rect(0, 0, view()->bounds().width(), kInputBarHeight));
    view()->addSubview(m_inputBar);
}

void ChatPreviewViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    auto bounds = view()->bounds();
    // The bar keeps its fixed height at the bottom: with bounds 600 high the table is 556 high and
    // the bar starts at y 556. Clamping at zero keeps a view shorter than the bar from giving the
    // table a negative height.
    double tableHeight = std::max(0.0, bounds.height() - kInputBarHeight);
    m_table->setFrame(ui::Rect(0, 0, bounds.width(), tableHeight));
    m_inputBar->setFrame(ui::Rect(0, tableHeight, bounds.width(), kInputBarHeight));
}

std::shared_ptr<ui::TableViewCell> ChatPreviewViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ChartCell>(table.dequeueReusableCellWithIdentifier("ChartCell"));
    if (!cell)
        cell = ChartCell::make();
    cell->setCellFrame(m_frames.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double ChatPreviewViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // The height is the cellHeight that the row's frame holds after setChartMessage; at throws for
    // a row past the frames rather than reading outside them.
    return m_frames.at(static_cast<size_t>(indexPath.row)).cellHeight;
}
