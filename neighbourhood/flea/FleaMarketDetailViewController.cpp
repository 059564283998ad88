/*
 * Shows one flea-market item: a header holds the picture and seven captioned rows, and a footer
 * holds the description, both hung on a table that stays hidden until an item arrives. Each
 * appearance asks tradingDetail for m_orderId, and the reply fills m_wareDetail before
 * displayWareDetail fills the views. The first picture loads separately, guarded by a request
 * counter and a cancellable ticket. When it arrives, showPicture resizes the header to the
 * picture's scaled height and layoutHeader restacks the rows.
 */
#include "neighbourhood/flea/FleaMarketDetailViewController.h"

#include "app/Common.h"
#include "app/PXImagePickerViewController.h"
#include "neighbourhood/flea/FleaMarketText.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Height of each captioned header row; it is also the step used to stack them.
constexpr double kRowHeight = 38;
constexpr double kCaptionWidth = 70;
constexpr double kDescFontSize = 14;
const ui::Color kText = ui::Color::white(57.0 / 255);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

// Height the description label needs for the text at this width.
double descriptionHeight(const std::string& text, double width)
{
    // No text needs no room.
    if (text.empty())
        return 0;
    return Common::labelDemandHeightWithText(text, ui::Font::systemFont(kDescFontSize), ui::Size { width, 0 });
}

}

std::shared_ptr<FleaMarketDetailViewController> FleaMarketDetailViewController::self()
{
    // Requires the page to be held by a shared_ptr already.
    return std::static_pointer_cast<FleaMarketDetailViewController>(shared_from_this());
}

void FleaMarketDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物品详情");
    setNavBarLeftItemAsBackArrow();
    double width = ui::Window::screenSize().width;
    buildHeader(width);
    buildFooter(width);

    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setTableHeaderView(m_headerView);
    m_tableView->setTableFooterView(m_footerView);
    // Stays hidden until displayWareDetail has an item to show.
    m_tableView->setHidden(true);
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_tableView, 0);
    m_record.holdActions({ m_waresImgButton, m_dialButton });
}

void FleaMarketDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void FleaMarketDetailViewController::buildHeader(double width)
{
    // Button actions hold the page weakly, because the buttons live in the header that the page
    // owns.
    std::weak_ptr<FleaMarketDetailViewController> weak = self();
    m_headerView = ui::make<ui::View>(ui::Rect(0, 0, width, HeaderHeight));
    m_headerView->setBackgroundColor(ui::Color::whiteColor());
    m_waresImgView = ui::make<ui::ImageView>(ui::Rect(0, 0, width, PictureAreaHeight));
    m_waresImgView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_waresImgView->setClipsToBounds(true);
    m_waresImgView->setImage(ui::Image::named("DefaultImg"));
    m_headerView->addSubview(m_waresImgView);
    m_waresImgButton = ui::Button::make(ui::Rect(0, 0, width, PictureAreaHeight));
    m_waresImgButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->waresImgBtnClickHandler();
    });
    m_headerView->addSubview(m_waresImgButton);

    m_waresTitle = makeLabel(16, kText);
    m_waresPrice = makeLabel(16, kAccent);
    m_contact = makeLabel(14, kText);
    m_publishTime = makeLabel(14, kText);
    m_address = makeLabel(14, kText);
    m_surfaceLevel = makeLabel(14, kText);
    m_catagory = makeLabel(14, kText);
    // Rows stack in this order. The title row has an empty caption and so spans from x 10; the
    // others start their value at x 80, after a 70-wide caption. At width 375 that leaves 355 and
    // 285 points of text.
    const std::pair<const char*, std::shared_ptr<ui::Label>> rows[] { { "", m_waresTitle }, { "价格", m_waresPrice },
        { "联系人", m_contact }, { "发布时间", m_publishTime }, { "所在地", m_address }, { "新旧程度", m_surfaceLevel },
        { "分类", m_catagory } };
    for (auto& [caption, label] : rows) {
        auto row = ui::make<ui::View>();
        double left = 10;
        if (*caption) {
            auto captionLabel = makeLabel(14, kGrey);
            captionLabel->setText(caption);
            captionLabel->setFrame(ui::Rect(10, 0, kCaptionWidth, kRowHeight));
            row->addSubview(captionLabel);
            left += kCaptionWidth;
        }
        label->setFrame(ui::Rect(left, 0, width - left - 10, kRowHeight));
        row->addSubview(label);
        auto line = ui::make<ui::View>(ui::Rect(10, kRowHeight - 0.5, width - 10, 0.5));
        line->setBackgroundColor(ui::Color::white(220.0 / 255));
        row->addSubview(line);
        m_headerView->addSubview(row);
        m_rows.push_back(row);
    }
    m_dialButton = ui::Button::make(ui::Rect(width - 70, 4, 60, kRowHeight - 8));
    m_dialButton->setTitle("拨打", ui::Normal);
    m_dialButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_dialButton->setBackgroundColor(kAccent);
    m_dialButton->setCornerRadius(4);
    m_dialButton->titleLabel()->setFont(ui::Font::systemFont(14));
    m_dialButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->dialBtnClickHandler();
    });
    // Index 2 is the contact row, so the dial button sits at its right end, 60 by 30 inside the
    // 38-point row.
    m_rows[2]->addSubview(m_dialButton);
    layoutHeader();
}

void FleaMarketDetailViewController::layoutHeader()
{
    double width = m_headerView->frame().width();
    m_waresImgView->setFrame(ui::Rect(0, 0, width, m_warePicHeight));
    m_waresImgButton->setFrame(ui::Rect(0, 0, width, m_warePicHeight));
    // Rows stack 10 points under the picture: a 200-point picture puts them at 210, 248, 286 and
    // so on.
    double top = m_warePicHeight + 10;
    for (auto& row : m_rows) {
        row->setFrame(ui::Rect(0, top, width, kRowHeight));
        top += kRowHeight;
    }
}

void FleaMarketDetailViewController::buildFooter(double width)
{
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, 100));
    m_footerView->setBackgroundColor(ui::Color::whiteColor());
    m_descCaption = makeLabel(14, kGrey);
    m_descCaption->setText("物品详情");
    m_descCaption->setFrame(ui::Rect(8, 10, width - 16, 20));
    m_footerView->addSubview(m_descCaption);
    m_waresDesc = makeLabel(kDescFontSize, kText);
    m_waresDesc->setNumberOfLines(0);
    m_footerView->addSubview(m_waresDesc);
    // Sized for what the layout holds until an item comes.
    double height = descriptionHeight(m_waresDesc->text(), width - 16);
    m_waresDescHight = height;
    m_waresDesc->setFrame(ui::Rect(8, 36, width - 16, m_waresDescHight));
    m_footerView->setFrame(ui::Rect(0, 0, width, height + 56 < 80 ? 100 : height + 76));
}

void FleaMarketDetailViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // An item once shown stays in view while it is asked again (back from its picture, say).
    if (!m_wareDetail)
        m_tableView->setHidden(true);
    // Asks again on every appearance, not only the first.
    getWareDataFromServer();
}

void FleaMarketDetailViewController::getWareDataFromServer()
{
    // Without an order id no request is made.
    if (!m_orderId)
        return;
    auto page = self();
    getArrayFromServer(
        "rest/secondhandTradingInfo", "tradingDetail", std::string("GET"), Parameters { { "stId", *m_orderId } },
        "trading",
        [page](RecordList records) {
            // Each record overwrites the previous one, so the last one wins. An empty reply keeps
            // whatever was held and, if there was an item, shows it again.
            for (auto& record : records) {
                FleaCommodityDetailModel detail;
                detail.initWithDictionary(record);
                page->m_wareDetail = std::move(detail);
            }
            if (page->m_wareDetail) {
                page->displayWareDetail();
                page->m_record.loaded();
            }
        },
        RequestFailure::toast([page](const RequestError& error) {
            // m_record receives the table, the failure text and getWareDataFromServer to retry
            // with.
            page->m_record.failed(
                page->m_tableView, failureText(error), page, &FleaMarketDetailViewController::getWareDataFromServer);
        }));
}

void FleaMarketDetailViewController::displayWareDetail()
{
    if (!m_wareDetail)
        return;
    auto& ware = *m_wareDetail;
    double width = ui::Window::screenSize().width;
    auto desc = ware.desc.value_or("");
    double height = descriptionHeight(desc, width - 16);
    // The label gets 20 points more than the measured text.
    m_waresDescHight = height + 20;
    m_waresDesc->setText(desc);
    m_waresDesc->setFrame(ui::Rect(8, 36, width - 16, m_waresDescHight));

    // Only the first picture shows here, and only a web address goes to the loader.
    auto entries = FleaMarketText::pictureEntries(ware.picture.value_or(""));
    if (!entries.empty()) {
        auto addresses = FleaMarketText::pictureAddresses(entries.front());
        // A new request number makes any earlier loader answer find a mismatch and drop itself;
        // the earlier ticket is cancelled as well.
        auto request = ++m_pictureRequest;
        if (m_pictureTicket)
            net::ImageLoader::shared().cancel(m_pictureTicket);
        m_pictureTicket = 0;
        // When there is no usable address, the placeholder shows straight away.
        if (addresses.empty()) {
            showPicture({});
        } else {
            std::weak_ptr<FleaMarketDetailViewController> weak = self();
            // The loader hands its answer to the main loop before anything here touches a view.
            m_pictureTicket = net::ImageLoader::shared().load(addresses.front(), [weak, request](const ui::Image& image) {
                auto page = weak.lock();
                if (!page || request != page->m_pictureRequest)
                    return;
                // Cleared so that a later refill does not cancel a load that has already finished.
                page->m_pictureTicket = 0;
                page->showPicture(image);
            });
        }
    }

    // The footer follows the text: a height under 21 gives 97, otherwise height + 76. For example,
    // a 60-point text gets an 80-point label and a 136-point footer.
    m_footerView->setFrame(ui::Rect(0, 0, width, height < 21 ? 97 : height + 76));
    m_tableView->setTableFooterView(m_footerView);

    m_waresTitle->setText(ware.title.value_or(""));
    m_contact->setText(ware.person.value_or("") + "  " + ware.phone.value_or(""));
    m_waresPrice->setText("￥" + ware.price.value_or(""));
    m_publishTime->setText(ware.createTime.value_or(""));
    m_address->setText(ware.positionName.value_or(""));
    m_surfaceLevel->setText(ware.degree.value_or(""));
    m_catagory->setText(ware.classifyName.value_or(""));

    // The header is installed again before showing, so the table takes its current height.
    m_tableView->setTableHeaderView(m_headerView);
    m_tableView->setHidden(false);
    m_tableView->reloadData();
}

void FleaMarketDetailViewController::showPicture(const ui::Image& image)
{
    double width = ui::Window::screenSize().width;
    // An empty image, or one that fails to scale, falls back to the placeholder and keeps the
    // current picture height.
    auto scaled = image.isEmpty() ? std::nullopt : Common::imageCompressForWidth(image, width);
    if (scaled) {
        m_waresImgView->setImage(*scaled);
        m_warePicHeight = scaled->size().height;
        // The header grows or shrinks by the difference between the scaled picture and the default
        // picture area.
        m_headerView->setFrame(ui::Rect(0, 0, width, m_warePicHeight + HeaderHeight - PictureAreaHeight));
    } else {
        m_waresImgView->setImage(ui::Image::named(PicturePlaceholder));
    }
    layoutHeader();
    // Installed again so that the table takes the new height.
    m_tableView->setTableHeaderView(m_headerView);
}

void FleaMarketDetailViewController::dialBtnClickHandler()
{
    if (!m_wareDetail)
        return;
    auto url = FleaMarketText::telURL(m_wareDetail->phone.value_or(""));
    // A phone that yields no tel URL does nothing.
    if (!url.empty())
        ui::Application::shared().openURL(url);
}

void FleaMarketDetailViewController::waresImgBtnClickHandler()
{
    if (!m_wareDetail)
        return;
    auto entries = FleaMarketText::pictureEntries(m_wareDetail->picture.value_or(""));
    if (entries.empty())
        return;
    auto preview = std::make_shared<PXImagePickerViewController>();
    // The preview gets every picture entry, not only the first one shown in the header.
    preview->setImgUrlArray(entries);
    if (auto* navigation = navigationController())
        navigation->pushViewController(preview, true);
}

std::shared_ptr<ui::TableViewCell> FleaMarketDetailViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    // The item lives in the table's header and footer; each row gets only a plain cell.
    return std::make_shared<ui::TableViewCell>();
}
