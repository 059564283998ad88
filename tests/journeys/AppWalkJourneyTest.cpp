#include "account/pickers/ProjectChoice.h"
#include "app/AppToast.h"
#include "app/Changes.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "boot/DemoScreens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/tab/CommunityMessageCollectionViewCell.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/PeoplePickerController.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/TimeoutCap.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/web/WebView.h"
#include "tests/journeys/WalletJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// A seeded walk of random steps through the app of the demo resident, against the stand-in operator: each
// step draws one road (open a screen, tap what the front page offers, scroll, go back, switch tab, make the
// operator fail a road or mend it, come back to a page after a change elsewhere, open a screen whose own roads
// fail, fail the front page's own roads and pull it down or tap 重新加载, tap what asked a road before with that
// road failing), and after every step the walk checks what must always hold. A road fails by an empty reply, a
// 500, a reply that is no document (plain text), a reply held past the road's time-out, or no answer at all.
// After every failed road the resident is told (a toast of the failure, the page's failure view or an alert),
// and nothing on screen says "none" or success for what did not come. A screen's and a tap's roads are learnt
// from what they asked before. A failing walk prints its seed and its steps; BRELLISK_WALK_SEED walks one seed
// instead of the fixed ones, BRELLISK_WALK_STEPS makes a walk longer, BRELLISK_WALK_ALL goes on past a break and
// prints every one, BRELLISK_WALK_TRACE prints the steps walked.
namespace journeytest {
namespace {

    using operatorstub::RecordedRequest;
    using operatorstub::Reply;

    enum class Outage { None, EmptyReply, ServerError, PlainText, Held, NoReply };

    // How long a road waits for a reply while the walk holds one: every transfer's time-out is cut to it.
    constexpr std::chrono::milliseconds kHeldTimeout { 500 };
    // What a list's failure view says while the list asks.
    constexpr const char* kAskingText = "正在加载...";
    // The operator's plain-text reply: a web page that shows it as it came tells the resident.
    constexpr const char* kPlainText = "Service temporarily unavailable";
    // Roads no resident waits on: the check whether the estate's cash coupon is offered, asked as the home page
    // appears, whose failure only leaves the offer out.
    bool unwaited(const std::string& path) { return path == "appmarketactive/appcashcoupon/validateOwner.do"; }

    const char* outageName(Outage outage)
    {
        switch (outage) {
        case Outage::None:
            return "none";
        case Outage::EmptyReply:
            return "an empty reply";
        case Outage::ServerError:
            return "a 500";
        case Outage::PlainText:
            return "plain text";
        case Outage::Held:
            return "a reply held past the time-out";
        case Outage::NoReply:
            return "no reply";
        }
        return "?";
    }

    bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

    // Texts a list shows when it holds nothing, or has nothing more, and texts of success: what did not come must
    // not say them, unless the failure is said and something else on the page came.
    bool saysEmptyOrEnd(const std::string& text)
    {
        // A row's own fact for an entry the operator sent without it (a phone book or repair row's address, a
        // building's or a listing's price, a coupon's dates): the row came, so it says nothing of a list that did
        // not.
        if (text == "暂无地址" || text == "暂无报价" || text == "没有有效期")
            return false;
        return text.rfind("暂无", 0) == 0 || contains(text, "没有") || contains(text, "成功");
    }

    // Texts that say what a road would have answered: a count of none, a prompt to choose what was not read, a
    // state of the door.
    bool saysNoneOfARoad(const std::string& text, const std::string& page)
    {
        static const char* const exact[] = { "赶紧添加商品进购物车吧!", "请选择联系人", "请选择联系地址",
            "门禁较远或升级，请靠前或刷卡", "暂时没有新的物业通知哦～" };
        if (std::find(std::begin(exact), std::end(exact), text) != std::end(exact))
            return true;
        // The header of 我 names the resident, and says only this when it has no name to show.
        if (text == "个人信息" && page == "PersonalCenterViewController")
            return true;
        return contains(text, "(0条)") || contains(text, "（0条）") || text == "0条";
    }

    // The "none" claims that one road alone answers: whenever that road failed, the claim is false, whatever else
    // came and however the failure was said.
    bool answeredOnlyBy(const std::string& claim, const std::string& path)
    {
        static const std::pair<const char*, const char*> roads[] = {
            { "暂时没有新的物业通知哦～", "rest/goodsModuleInfo/getMsgPushDetail" },
            { "商品评价(0条)", "rest/goodsModuleInfo/getEvaluations" },
            { "an empty favourite star", "rest/goodsModuleInfo/getFavoritesByGoodsId" },
            { "门禁较远或升级，请靠前或刷卡", "owner/opendoor.do" },
        };
        auto endsWith = [&](const char* tail) {
            std::string end(tail);
            return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
        };
        return std::any_of(std::begin(roads), std::end(roads),
            [&](auto& road) { return claim == road.first && endsWith(road.second); });
    }

    // Whether a toast's text says that something failed (a road's failure text, or a page's own).
    bool saysFailed(const std::string& text)
    {
        static const char* const words[]
            = { "失败", "有误", "重试", "网络", "无法", "未能", "错误", "异常", "出错", "超时", "不可用", "稍后" };
        return std::any_of(std::begin(words), std::end(words), [&](const char* word) { return contains(text, word); });
    }

    // The text a picture carries, for the pictures that say something: the notice list's picture of an estate
    // without notices.
    std::string pictureText(const ui::View& view)
    {
        auto* picture = dynamic_cast<const ui::ImageView*>(&view);
        if (picture && picture->image().name() == "noNoticeImg")
            return "暂无物业通知";
        return {};
    }

    // Whether a request is for a picture: those fail on their own placeholders and are no road of a page.
    bool isPicture(const std::string& path)
    {
        auto endsWith = [&](const char* tail) {
            std::string end(tail);
            return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
        };
        return path.rfind("files/", 0) == 0 || endsWith(".jpg") || endsWith(".png") || endsWith(".jpeg")
            || endsWith(".gif");
    }

    class AppWalkJourney : public WalletJourney {
    protected:
        void SetUp() override
        {
            WalletJourney::SetUp();
            if (HasFatalFailure())
                return;
            // A failure handed to a page that showed nothing breaks the walk at the step that failed it, with the
            // page in front and the steps that led there.
            RequestFailure::checkSaidFailures([this](const std::string& what) { broke(what); });
            launch();
            ASSERT_TRUE(shell()) << "the demo resident starts on the tab shell";
            settle();
            m_port = server.port();
            // The roads the app asks as it starts: a later step starts it again with them failing.
            for (auto& request : server.requests())
                if (!isPicture(request.path))
                    m_launchRoads.insert(request.path);
        }

        void TearDown() override
        {
            net::capTimeouts(std::chrono::milliseconds(0));
            if (m_outage == Outage::NoReply)
                server.start(m_port);
            SignedInJourney::TearDown();
        }

        // Waits for the replies under way as the fixture does, noting every toast shown meanwhile: a toast may be
        // replaced by the next one before the step ends.
        void settle(std::chrono::milliseconds limit = std::chrono::seconds(5))
        {
            auto idle
                = [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; };
            auto deadline = std::chrono::steady_clock::now() + limit;
            do {
                harness.runUntil(
                    [&] {
                        noteToast();
                        return idle();
                    },
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
                for (int i = 0; i < 4; ++i) {
                    foundation::RunLoop::main().drain();
                    noteToast();
                }
            } while (!idle() && std::chrono::steady_clock::now() < deadline);
            if (app && app->window())
                app->window()->layoutIfNeeded();
        }

        void noteToast()
        {
            auto text = toastText();
            if (!text.empty() && (m_toasts.empty() || m_toasts.back() != text))
                m_toasts.push_back(text);
        }

        // Before a step: the toast of an earlier step is gone, as a person waits for it to go.
        void clearToast()
        {
            auto toast = AppToast::shareInstance();
            if (toast->superview())
                toast->removeFromSuperview();
            m_toasts.clear();
        }

        struct ScreenRoad {
            std::string name;
            std::function<void(std::function<void(std::shared_ptr<ui::ViewController>)>)> open;
        };

        // The screens a step may open over the front page: the demo's named screens and the foundation's makers
        // that take nothing (or the demo's first goods).
        std::vector<ScreenRoad> screenRoads() const
        {
            std::vector<ScreenRoad> roads;
            for (auto name : DemoScreens::names())
                roads.push_back({ std::string(name), [name](auto ready) { DemoScreens::open(name, ready); } });
            auto& screens = Screens::shared();
            const std::vector<std::pair<const char*, const Screens::Maker*>> makers {
                { "houseKeep", &screens.houseKeep },
                { "doorToDoor", &screens.doorToDoor },
                { "goodsList", &screens.goodsList },
                { "limitBuy", &screens.limitBuy },
                { "fleaMarketList", &screens.fleaMarketList },
                { "surroundBusiness", &screens.surroundBusiness },
                { "shoppingCart", &screens.shoppingCart },
                { "myCoupons", &screens.myCoupons },
                { "openDoor", &screens.openDoor },
            };
            for (auto& made : makers) {
                const Screens::Maker* maker = made.second;
                std::string name = made.first;
                roads.push_back({ name, [maker, name](auto ready) { ready(Screens::make(*maker, name)); } });
            }
            roads.push_back(
                { "myOrders", [](auto ready) { ready(Screens::make(Screens::shared().myOrders, "myOrders", 0)); } });
            // The refund of group-buy tickets, with none chosen: its reasons load as it opens.
            roads.push_back({ "ticketRefund", [](auto ready) {
                                 ready(Screens::make(Screens::shared().ticketRefund, "ticketRefund",
                                     std::vector<std::shared_ptr<ticketModel>> {}, nullptr, "0.00"));
                             } });
            roads.push_back({ "waresDetail G1001",
                [](auto ready) { ready(Screens::make(Screens::shared().waresDetail, "waresDetail", "G1001")); } });
            // The answering page of the estate's first questionnaire: from its join page only a tap of 开始调查
            // with a phone number typed leads there, so the walk would hardly ever see its questions fail.
            roads.push_back({ "questionContentList Q701", [](auto ready) {
                                 auto page = std::make_shared<QuestionContentListViewController>();
                                 page->setQid("Q701");
                                 ready(page);
                             } });
            return roads;
        }

        std::shared_ptr<ui::ViewController> front() const
        {
            return app && app->window() ? app->window()->frontViewController() : nullptr;
        }

        // The stack the front page is in, the innermost one.
        ui::NavigationController* frontStack() const
        {
            auto page = front();
            return page ? page->navigationController() : nullptr;
        }

        // The part of a view its clipping ancestors and the window leave showing, in the window.
        static ui::Rect showing(ui::Window& window, const ui::View& view)
        {
            auto box = view.convertRectToView(view.bounds(), nullptr);
            for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview())
                if (ancestor->clipsToBounds())
                    box = box.intersection(ancestor->convertRectToView(ancestor->bounds(), nullptr));
            return box.intersection(window.bounds());
        }

        // Whether a person sees the view: visible and not clipped away (a ticker's rows scrolled off, say).
        static bool seen(ui::Window& window, const ui::View& view)
        {
            if (!testsupport::UiHarness::isVisible(view) || !view.window())
                return false;
            auto box = showing(window, view);
            return !box.isEmpty() && box.width() >= 1 && box.height() >= 1;
        }

        static bool inFront(ui::Window& window, const std::shared_ptr<ui::View>& view)
        {
            if (!seen(window, *view))
                return false;
            // The centre of the part its clipping ancestors and the window leave showing, as a finger finds it.
            auto box = showing(window, *view);
            ui::Point centre { box.midX(), box.midY() };
            auto hit = window.hitTest(centre);
            return hit && (hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()));
        }

        // What a person could tap on the front page (or on the alert over it): enabled buttons and rows that
        // are not covered. Signing out leaves the walk's resident, so the walk does not tap it.
        std::vector<std::shared_ptr<ui::View>> tappables() const
        {
            std::vector<std::shared_ptr<ui::View>> found;
            auto window = app->window();
            for (auto& alert : ui::AlertView::visibleAlerts()) {
                testsupport::UiHarness scope(alert);
                for (auto& button : scope.findAll<ui::Button>())
                    if (button->isEnabled() && inFront(*window, button))
                        found.push_back(button);
            }
            if (!found.empty())
                return found;
            std::shared_ptr<ui::View> root = window->shared_from_this();
            testsupport::UiHarness scope(std::dynamic_pointer_cast<ui::View>(root));
            auto take = [&](const std::shared_ptr<ui::View>& view) {
                auto text = testsupport::UiHarness::textOf(*view);
                if (text.find("退出") != std::string::npos)
                    return;
                if (inFront(*window, view))
                    found.push_back(view);
            };
            for (auto& button : scope.findAll<ui::Button>())
                if (button->isEnabled())
                    take(button);
            for (auto& cell : scope.findAll<ui::TableViewCell>())
                take(cell);
            for (auto& cell : scope.findAll<ui::CollectionViewCell>())
                take(cell);
            return found;
        }

        template<class T>
        T pick(const std::vector<T>& from)
        {
            return from[random() % from.size()];
        }

        // A tap among these, half the time one of those a person comes to the page for when there are any: a
        // goods' 加入购物车 sits among a dozen controls, and its failure is said only when it is tapped (once to
        // learn its road, again with it failing).
        std::shared_ptr<ui::View> pickTap(const std::vector<std::shared_ptr<ui::View>>& from)
        {
            std::vector<std::shared_ptr<ui::View>> favoured;
            for (auto& view : from)
                if (testsupport::UiHarness::textOf(*view) == "加入购物车")
                    favoured.push_back(view);
            return !favoured.empty() && random() % 2 ? pick(favoured) : pick(from);
        }

        // What a tap is known by: the page, the kind of view and what it shows.
        std::string tapKey(const ui::View& view) const
        {
            auto page = front();
            return (page ? page->className() : std::string("?")) + " " + view.className() + " \""
                + testsupport::UiHarness::textOf(view) + "\"";
        }

        // A failure way for a step that fails roads for itself.
        Outage pickOutage()
        {
            switch (random() % 8) {
            case 0:
            case 1:
                return Outage::EmptyReply;
            case 2:
            case 3:
                return Outage::ServerError;
            case 7:
                return Outage::Held;
            default:
                return Outage::PlainText;
            }
        }

        // All of the roads, or one of them.
        std::set<std::string> someOf(const std::set<std::string>& roads)
        {
            if (roads.size() < 2 || random() % 2)
                return roads;
            return { pick(std::vector<std::string>(roads.begin(), roads.end())) };
        }

        void note(const std::string& line) { m_steps.push_back(std::to_string(m_steps.size() + 1) + ". " + line); }

        void breakOperator(Outage outage)
        {
            mendOperator();
            if (outage == Outage::NoReply) {
                server.stop();
                m_outage = outage;
                note("the operator answers nothing");
                return;
            }
            if (m_askedPaths.empty())
                return;
            failRoads(outage, { pick(std::vector<std::string>(m_askedPaths.begin(), m_askedPaths.end())) });
        }

        void failRoads(Outage outage, const std::set<std::string>& paths)
        {
            std::string named;
            for (auto& path : paths) {
                Reply reply;
                switch (outage) {
                case Outage::EmptyReply:
                    reply = Reply { 200, "text/xml", "" };
                    break;
                case Outage::PlainText:
                    reply = Reply { 200, "text/plain;charset=UTF-8", kPlainText };
                    break;
                case Outage::Held:
                    // Answered only well after the road gave up.
                    reply = Reply { 200, "text/xml;charset=UTF-8", "", kHeldTimeout * 3 };
                    break;
                default:
                    reply = Reply { 500, "text/plain", "Internal Server Error" };
                    break;
                }
                server.handle(path, [reply](const RecordedRequest&) { return reply; });
                named += (named.empty() ? "" : ", ") + path;
            }
            if (outage == Outage::Held) {
                // Only the held roads give up early: the others keep their time, however slow the machine.
                net::capTimeouts(kHeldTimeout, [paths](const std::string& url) {
                    auto path = url.substr(0, url.find('?'));
                    return std::any_of(paths.begin(), paths.end(), [&](auto& held) {
                        return path.size() >= held.size()
                            && path.compare(path.size() - held.size(), held.size(), held) == 0;
                    });
                });
            }
            m_brokenPaths = paths;
            m_outage = outage;
            note(std::string("the operator gives ") + outageName(outage) + " on " + named);
        }

        void mendOperator()
        {
            if (m_outage == Outage::NoReply)
                server.start(m_port);
            else if (m_outage != Outage::None) {
                // A failed road the demo data answers has no handler of its own to put back.
                server.clearScripts();
                services.install(server);
            }
            net::capTimeouts(std::chrono::milliseconds(0));
            m_outage = Outage::None;
            m_brokenPaths.clear();
        }

        // The texts of the pictures a person sees on the page (see pictureText).
        std::vector<std::string> pictureTexts(ui::ViewController& page) const
        {
            std::vector<std::string> texts;
            if (!page.isViewLoaded())
                return texts;
            for (auto& picture : testsupport::UiHarness(page.view()).findAll<ui::ImageView>())
                if (auto text = pictureText(*picture); !text.empty() && seen(*app->window(), *picture))
                    texts.push_back(text);
            return texts;
        }

        // A failure view that shows a failure: the list's view that says "正在加载..." while it asks has said
        // nothing yet.
        static bool saysFailure(const ui::LoadFailureView& failure)
        {
            auto text = failure.text();
            return !text.empty() && text.find(kAskingText) == std::string::npos
                && testsupport::UiHarness::isVisible(failure);
        }

        // A page's own failure text: its failure view, a failed footer, a web page's failure, a toast or an alert.
        bool saysFailure(ui::ViewController& page) const
        {
            if (!toastText().empty() || !ui::AlertView::visibleAlerts().empty())
                return true;
            if (!page.isViewLoaded())
                return false;
            testsupport::UiHarness scope(page.view());
            for (auto& failure : scope.findAll<ui::LoadFailureView>())
                if (saysFailure(*failure))
                    return true;
            for (auto& footer : scope.findAll<ui::LoadMoreFooter>())
                if (footer->hasFailed())
                    return true;
            for (auto& web : scope.findAll<web::WebView>())
                if (web->isShowingFailure() && testsupport::UiHarness::isVisible(*web))
                    return true;
            return false;
        }

        // What the front page shows, the alerts over it and the toasts of the step.
        std::string inFrontNow() const
        {
            std::string shown;
            if (auto page = front(); page && page->isViewLoaded()) {
                shown = page->className();
                for (auto& text : testsupport::UiHarness(page->view()).visibleTexts())
                    shown += " \"" + text + "\"";
            }
            for (auto& alert : ui::AlertView::visibleAlerts())
                shown += " [alert " + alert->title() + "]";
            for (auto& toast : m_toasts)
                shown += " [toast " + toast + "]";
            return shown;
        }

        void broke(const std::string& what)
        {
            if (m_keepGoing) {
                // Every break once, by what it says of which page.
                if (!m_breaks.insert(what).second)
                    return;
                std::printf("walk of seed %llu broke at step %zu: %s\n  in front: %s\n",
                    static_cast<unsigned long long>(m_seed), m_steps.size(), what.c_str(), inFrontNow().c_str());
                for (size_t line = m_steps.size() > 3 ? m_steps.size() - 3 : 0; line < m_steps.size(); ++line)
                    std::printf("    %s\n", m_steps[line].c_str());
                return;
            }
            if (m_failed)
                return;
            m_failed = true;
            std::string replay;
            for (auto& line : m_steps)
                replay += "  " + line + "\n";
            std::string shown = inFrontNow();
            ADD_FAILURE() << "the walk broke at step " << m_steps.size() << ": " << what
                          << "\nreplay with BRELLISK_WALK_SEED=" << m_seed << " BRELLISK_WALK_STEPS=" << m_stepCount
                          << " (--gtest_filter=AppWalkJourney.FirstSeed)\nin front: " << shown << "\nsteps:\n"
                          << replay;
        }

        // What the front page says of its lists being empty or at their end: the prompts it shows and the
        // load-more footers that say there is no more (a footer draws its text, no label holds it).
        std::set<std::string> endClaims() const
        {
            std::set<std::string> claims;
            auto page = front();
            if (!page || !page->isViewLoaded())
                return claims;
            testsupport::UiHarness scope(page->view());
            auto texts = scope.visibleTexts();
            auto pictured = pictureTexts(*page);
            texts.insert(texts.end(), pictured.begin(), pictured.end());
            for (auto& text : texts)
                if (saysEmptyOrEnd(text))
                    claims.insert(text);
            for (auto& footer : scope.findAll<ui::LoadMoreFooter>())
                if (footer->hasNoMoreData())
                    claims.insert(
                        footer->stateText() + " @" + std::to_string(reinterpret_cast<uintptr_t>(footer.get())));
            return claims;
        }

        // What the front page says of what a road would have answered (see saysNoneOfARoad), and the claims a
        // view makes without a text: a favourite star that shows the goods are no favourite, a filter that offers
        // nothing but "显示全部".
        std::set<std::string> noneClaims() const
        {
            std::set<std::string> claims;
            auto page = front();
            if (!page || !page->isViewLoaded())
                return claims;
            testsupport::UiHarness scope(page->view());
            for (auto& view : scope.findAll<ui::View>()) {
                auto text = testsupport::UiHarness::textOf(*view);
                if (!text.empty() && saysNoneOfARoad(text, page->className()) && seen(*app->window(), *view))
                    claims.insert(text);
            }
            for (auto& button : testsupport::UiHarness(app->window()->shared_from_this()).findAll<ui::Button>())
                if (button->isEnabled() && button->image(ui::Normal).name() == "WareDetailStart"
                    && inFront(*app->window(), button))
                    claims.insert("an empty favourite star");
            for (auto& list : scope.findAll<ui::TableView>()) {
                if (!inFront(*app->window(), list))
                    continue;
                std::vector<std::string> rows;
                for (auto& cell : testsupport::UiHarness(list).findAll<ui::TableViewCell>())
                    if (testsupport::UiHarness::isVisible(*cell))
                        for (auto& text : testsupport::UiHarness(cell).visibleTexts())
                            rows.push_back(text);
                if (rows.size() == 1 && rows.front() == "显示全部")
                    claims.insert("a filter of nothing but 显示全部");
            }
            return claims;
        }

        // What says a failure on the front page: its failure views and failed load-more footers, and the alerts.
        std::set<const void*> failureSigns() const
        {
            std::set<const void*> signs;
            for (auto& alert : ui::AlertView::visibleAlerts())
                signs.insert(alert.get());
            auto page = front();
            if (!page || !page->isViewLoaded())
                return signs;
            addFailureViews(*page, signs);
            return signs;
        }

        // A page's failure views that say a failure, and its list footers that failed.
        static void addFailureViews(ui::ViewController& page, std::set<const void*>& signs)
        {
            testsupport::UiHarness scope(page.view());
            for (auto& failure : scope.findAll<ui::LoadFailureView>())
                if (saysFailure(*failure))
                    signs.insert(failure.get());
            for (auto& footer : scope.findAll<ui::LoadMoreFooter>())
                if (footer->hasFailed())
                    signs.insert(footer.get());
        }

        // What says a failure on the pages beneath the front one in its stack (as failureSigns, and the texts of
        // the failure): a page the app puts over them itself (the payment of an order kept from before, as the app
        // starts) leaves what they said beneath it, seen again when the resident goes back.
        std::set<const void*> failureSignsBeneath() const
        {
            std::set<const void*> signs;
            auto* stack = frontStack();
            if (!stack)
                return signs;
            for (auto& page : stack->viewControllers()) {
                if (page == stack->topViewController() || !page->isViewLoaded())
                    continue;
                addFailureViews(*page, signs);
                testsupport::UiHarness scope(page->view());
                // A failure said in a text of the page's own (the home page's notices strip).
                for (auto& view : scope.findAll<ui::View>())
                    if (testsupport::UiHarness::isVisible(*view) && saysFailed(testsupport::UiHarness::textOf(*view)))
                        signs.insert(view.get());
            }
            return signs;
        }

        // What was on screen and counted before a step.
        struct Before {
            size_t requests { 0 };
            size_t ledger { 0 };
            std::set<std::string> claims;
            std::set<std::string> noneClaims;
            std::set<const void*> failureSigns;
            std::set<const void*> failureSignsBeneath;
            long told { 0 };
            long quiet { 0 };
        };

        Before before() const
        {
            Before state;
            state.requests = server.requests().size();
            state.ledger = std::filesystem::exists(ledger) ? std::filesystem::file_size(ledger) : 0;
            state.claims = endClaims();
            state.noneClaims = noneClaims();
            state.failureSigns = failureSigns();
            state.failureSignsBeneath = failureSignsBeneath();
            state.told = RequestFailure::toldCount();
            state.quiet = RequestFailure::quietCount();
            return state;
        }

        // After a step in which a road failed: the resident was told, and nothing says none or success for it.
        // unwaitedFailed counts the requests of roads no resident waits on that failed in the step: they are not
        // among failedPaths, and their quiet failures say nothing of what the other roads answered.
        void checkTold(const std::string& road, const Before& was, const std::vector<std::string>& failedPaths,
            size_t unwaitedFailed, bool everythingFailed, bool pageChanged)
        {
            long told = RequestFailure::toldCount() - was.told;
            long quiet = RequestFailure::quietCount() - was.quiet;
            if (failedPaths.empty() && told == 0 && quiet == 0)
                return;
            auto page = front();
            // In order of name: requests sent together arrive in any order.
            std::string failed;
            for (auto& path : std::set<std::string>(failedPaths.begin(), failedPaths.end()))
                failed += (failed.empty() ? "" : ", ") + path;
            if (failed.empty())
                failed = "a road";
            std::string how = failed + " (" + outageName(m_outage) + ") on " + page->className() + " after " + road;
            bool toasted = std::any_of(m_toasts.begin(), m_toasts.end(), [&](auto& text) { return saysFailed(text); });
            auto signs = failureSigns();
            bool newSign
                = std::any_of(signs.begin(), signs.end(), [&](auto sign) { return !was.failureSigns.count(sign); });
            // Said in the step on a page the app then covered with one of its own.
            auto beneath = failureSignsBeneath();
            bool newSignBeneath = std::any_of(
                beneath.begin(), beneath.end(), [&](auto sign) { return !was.failureSignsBeneath.count(sign); });
            // A page may say the failure in a text of its own, or show the operator's plain text as it came.
            bool shownOnPage = false;
            if (page->isViewLoaded())
                for (auto& text : testsupport::UiHarness(page->view()).visibleTexts())
                    shownOnPage = shownOnPage || text == kPlainText || saysFailed(text);
            bool saidHere
                = toasted || newSign || shownOnPage || (told > 0 && !signs.empty()) || m_saidOver || newSignBeneath;
            if (told > 0 && !saidHere)
                broke("the failure of " + how + " was handed to the page to say, and nothing said it");
            else if (!failedPaths.empty() && told == 0 && quiet == 0 && !saidHere)
                broke("the failure of " + how + " reached no failure way, and the resident was told nothing");
            // A "none" that only a failed road answers is false, even with the failure said and other roads come
            // (a toast of the failure under "no new notices", say).
            for (auto& toast : m_toasts)
                for (auto& path : failedPaths)
                    if (answeredOnlyBy(toast, path)) {
                        broke("\"" + toast + "\" was toasted for the failure of " + how);
                        return;
                    }
            auto claimsNow = noneClaims();
            claimsNow.insert(m_readClaims.begin(), m_readClaims.end());
            for (auto& claim : claimsNow)
                for (auto& path : failedPaths)
                    if (!was.noneClaims.count(claim) && answeredOnlyBy(claim, path)) {
                        broke(std::string(page->className()) + " says \"" + claim + "\" for the failure of " + how);
                        return;
                    }
            // Once the failure is said and something else came, another "none" may be true of what came (another
            // estate's notices, say).
            if (!everythingFailed && saidHere)
                return;
            // Every failed road was one no resident waits on (a refresh of the kept cart count, a usage log, the
            // check of the estate's cash coupon): there was nothing to say, and a "none" on the page is what the
            // roads that answered said.
            size_t quietRoads = failedPaths.size() + unwaitedFailed;
            if (quietRoads > 0 && told == 0 && quiet >= static_cast<long>(quietRoads))
                return;
            for (auto& toast : m_toasts) {
                if (saysNoneOfARoad(toast, page->className()) || saysEmptyOrEnd(toast)) {
                    broke("\"" + toast + "\" was toasted for the failure of " + how);
                    break;
                }
            }
            for (auto& claim : noneClaims()) {
                if (pageChanged || !was.noneClaims.count(claim)) {
                    broke(std::string(page->className()) + " says \"" + claim + "\" for the failure of " + how);
                    break;
                }
            }
        }

        // What holds after every step.
        void check(const std::string& road, const Before& was, const std::string& tapped, bool pageChanged)
        {
            size_t requestsBefore = was.requests;
            size_t ledgerBefore = was.ledger;
            const auto& claimsBefore = was.claims;
            if (!shell()) {
                broke("the tab shell is gone");
                return;
            }
            auto page = front();
            if (!page) {
                broke("no page in front");
                return;
            }
            // Some content or a failure text.
            testsupport::UiHarness scope(page->view());
            auto texts = scope.visibleTexts();
            auto pictured = pictureTexts(*page);
            texts.insert(texts.end(), pictured.begin(), pictured.end());
            // A list that came empty is empty, not blank, and shows so again when its page comes back: one that
            // said so in an alert (an estate without questionnaires), or one that came while nothing failed (a house
            // without payments).
            for (auto& alert : ui::AlertView::visibleAlerts())
                if (contains(alert->message(), "没有") || alert->message().rfind("暂无", 0) == 0)
                    m_saidNone.push_back(page);
            auto asked = server.requests();
            bool askedBroken = std::any_of(asked.begin() + static_cast<long>(std::min(was.requests, asked.size())),
                asked.end(), [&](auto& request) { return m_brokenPaths.count(request.path) > 0; });
            if (texts.empty() && m_outage != Outage::NoReply && !askedBroken && !saysFailure(*page)) {
                bool emptyList = false;
                for (auto& list : scope.findAll<ui::ScrollView>())
                    emptyList = emptyList
                        || ((dynamic_cast<ui::TableView*>(list.get()) || dynamic_cast<ui::CollectionView*>(list.get()))
                            && inFront(*app->window(), list));
                if (emptyList)
                    m_saidNone.push_back(page);
            }
            bool saidNone
                = std::any_of(m_saidNone.begin(), m_saidNone.end(), [&](auto& said) { return said.lock() == page; });
            if (texts.empty() && !saysFailure(*page) && scope.findAll<ui::View>().size() < 3 && !saidNone)
                broke(std::string("the front page ") + page->className() + " is blank");

            auto requests = server.requests();
            std::vector<RecordedRequest> step(
                requests.begin() + std::min(requestsBefore, requests.size()), requests.end());
            bool brokenAsked = false;
            std::map<std::string, int> forms;
            std::set<std::string> ownRoads;
            std::vector<std::string> failedPaths;
            bool anyCame = false;
            size_t unwaitedFailed = 0;
            for (auto& request : step) {
                if (isPicture(request.path))
                    continue;
                m_askedPaths.insert(request.path);
                ownRoads.insert(request.path);
                // A road no resident waits on fails without a word: it neither failed nor came for the page.
                if (m_brokenPaths.count(request.path) && unwaited(request.path)) {
                    ++unwaitedFailed;
                    continue;
                }
                if (m_brokenPaths.count(request.path)) {
                    brokenAsked = true;
                    failedPaths.push_back(request.path);
                } else {
                    anyCame = true;
                }
                if (request.method == "POST" && (road == "tap" || road == "tap failing")) {
                    std::string key = request.path + "?" + request.body;
                    for (auto& [name, value] : request.params)
                        key += "&" + name + "=" + value;
                    if (++forms[key] == 2)
                        broke("one tap sent the form to " + request.path + " twice");
                }
            }
            // The roads a tap asked are its own: a later tap of it fails them.
            if ((road == "tap" || road == "tap failing") && !ownRoads.empty() && !m_lastTap.empty())
                m_tapRoads[m_lastTap].insert(ownRoads.begin(), ownRoads.end());
            // The roads a page asks as it comes on screen are its own: a later step fails them.
            if (pageChanged && !ownRoads.empty()) {
                m_pageRoads[page->className()].insert(ownRoads.begin(), ownRoads.end());
                if (road == "open" && !m_lastOpened.empty())
                    m_openRoads[m_lastOpened].insert(ownRoads.begin(), ownRoads.end());
            }
            // A page that came on screen, or loaded, while its road failed says the failure, never that its list
            // is empty or at its end.
            // The phone's own contact book asks the operator nothing: its "没有联系人" holds with no answer.
            bool phonesOwn = dynamic_cast<media::PeoplePickerController*>(page.get()) != nullptr;
            long toldNow = RequestFailure::toldCount() - was.told;
            long quietNow = RequestFailure::quietCount() - was.quiet;
            // An operator that answers nothing records no request: a road asked in the step shows only in its
            // failure, told or kept quiet, or in a failure the page shows of its own. A page that asked nothing
            // (the result of an order sent before) shows what it held, which no failure of the step touched.
            bool askedUnanswered = toldNow > 0 || quietNow > 0 || saysFailure(*page);
            bool noAnswer = m_outage == Outage::NoReply && road != "mend" && road.rfind("fail", 0) != 0 && !phonesOwn
                && askedUnanswered;
            // Roads whose every failure went the quiet way (a usage log) leave what the page shows to the roads
            // that came.
            bool allQuiet = toldNow == 0 && quietNow >= static_cast<long>(failedPaths.size());
            bool failedHere = (brokenAsked && !allQuiet) || noAnswer;
            // When every road the step asked failed, a toast or an alert is no excuse either: the list itself did
            // not come, so it cannot be empty or at its end.
            bool allOwnFailed = failedHere && (noAnswer || !anyCame);
            checkTold(road, was, failedPaths, unwaitedFailed, allOwnFailed, pageChanged);
            // Nor does it show an empty list in place of one that did not come.
            // A page of two lists from one road (categories and their kinds) says the failure in one of them.
            bool failureInAList = false;
            for (auto& list : scope.findAll<ui::ScrollView>())
                failureInAList = failureInAList || (list->showsLoadFailure() && inFront(*app->window(), list));
            // A list that came empty and said so in an alert is shown again as it came, when the page comes back.
            if (failedHere && pageChanged && !failureInAList && !saidNone && (allOwnFailed || !saysFailure(*page))) {
                for (auto& list : scope.findAll<ui::ScrollView>()) {
                    if (!dynamic_cast<ui::TableView*>(list.get()) && !dynamic_cast<ui::CollectionView*>(list.get()))
                        continue;
                    testsupport::UiHarness inside(list);
                    if (inFront(*app->window(), list) && inside.visibleTexts().empty()
                        && inside.findAll<ui::TableViewCell>().empty()
                        && inside.findAll<ui::CollectionViewCell>().empty())
                        broke(std::string(page->className()) + " shows an empty list for one that did not come ("
                            + outageName(m_outage) + ")");
                }
            }
            if (failedHere && (allOwnFailed || !saysFailure(*page))) {
                for (auto& claim : endClaims()) {
                    if (pageChanged || !claimsBefore.count(claim)) {
                        broke(std::string(page->className()) + " says \"" + claim + "\" for a list that did not come ("
                            + outageName(m_outage) + ")");
                        break;
                    }
                }
            }
            if (std::getenv("BRELLISK_WALK_SILENT") && brokenAsked && pageChanged && !saysFailure(*page)) {
                std::string shown;
                for (auto& text : texts)
                    shown += " \"" + text + "\"";
                std::printf("silent: %s after %s failed:%s\n", page->className().c_str(),
                    m_brokenPaths.empty() ? "" : m_brokenPaths.begin()->c_str(), shown.c_str());
            }
            // Money moves only on a tap that pays.
            auto ledgerNow = std::filesystem::exists(ledger) ? std::filesystem::file_size(ledger) : 0;
            if (ledgerNow != ledgerBefore && road != "tap" && road != "tap failing")
                broke("the wallet's ledger changed on a step that tapped nothing (" + road + ")");
            else if (ledgerNow != ledgerBefore)
                m_payTaps.push_back(tapped);
        }

        std::string stepOpen(const std::vector<ScreenRoad>& screens)
        {
            auto road = pick(screens);
            m_lastOpened = road.name;
            note("open " + road.name + " over " + front()->className());
            return open(road);
        }

        // Opens a screen with the roads it asked as it opened before failing (nothing answering when it never
        // opened yet); the operator is mended after the step's check.
        std::string stepOpenFailing(const std::vector<ScreenRoad>& screens, Outage outage)
        {
            // Half the time a screen whose roads are known: those fail each its own way, where a screen never
            // opened only meets an operator that answers nothing.
            std::vector<ScreenRoad> learnt;
            for (auto& screen : screens)
                if (m_openRoads.count(screen.name))
                    learnt.push_back(screen);
            auto road = !learnt.empty() && random() % 2 ? pick(learnt) : pick(screens);
            m_lastOpened.clear();
            mendOperator();
            auto known = m_openRoads.find(road.name);
            if (known == m_openRoads.end()) {
                server.stop();
                m_outage = Outage::NoReply;
                note("the operator answers nothing");
            } else {
                failRoads(outage, someOf(known->second));
            }
            note("open " + road.name + " over " + front()->className() + " with its roads failing");
            auto opened = open(road);
            readDown();
            return opened;
        }

        // Reads the front page down to its end, a screenful at a time, and goes back to its top, as a person
        // looks over a page that opened: what it claims below the fold (the count of a goods' comments under
        // its details, say) is seen in the step, and checked with what the page shows at its top.
        void readDown()
        {
            auto page = front();
            if (!page || !page->isViewLoaded() || !ui::AlertView::visibleAlerts().empty())
                return;
            auto window = app->window();
            for (auto& view : testsupport::UiHarness(page->view()).findAll<ui::ScrollView>()) {
                if (!inFront(*window, view))
                    continue;
                auto top = view->contentOffset();
                double height = view->bounds().height();
                double end = view->contentSize().height + view->contentInset().bottom - height;
                // A long list is read a few screenfuls down: its own rows say nothing of other roads.
                for (int screenful = 1; height >= 1 && screenful <= 8 && top.y + (screenful - 1) * height < end;
                     ++screenful) {
                    view->setContentOffset({ top.x, std::min(top.y + screenful * height, end) }, false);
                    window->layoutIfNeeded();
                    auto claims = noneClaims();
                    m_readClaims.insert(claims.begin(), claims.end());
                }
                view->setContentOffset(top, false);
                window->layoutIfNeeded();
            }
            settle();
        }

        // Fails the roads the front page asked as it came on screen, then asks it again as a person would: its
        // 重新加载, else a pull down on its list. The operator is mended after the step's check.
        bool stepReloadFailing(Outage outage)
        {
            auto page = front();
            if (!page || !page->isViewLoaded() || !ui::AlertView::visibleAlerts().empty())
                return false;
            auto known = m_pageRoads.find(page->className());
            if (known == m_pageRoads.end())
                return false;
            testsupport::UiHarness scope(page->view());
            std::shared_ptr<ui::View> retry;
            for (auto& failure : scope.findAll<ui::LoadFailureView>())
                if (failure->retryButton() && inFront(*app->window(), failure->retryButton()))
                    retry = failure->retryButton();
            std::vector<std::shared_ptr<ui::ScrollView>> pullable;
            for (auto& view : scope.findAll<ui::ScrollView>())
                if (view->refreshHeader() && inFront(*app->window(), view))
                    pullable.push_back(view);
            if (!retry && pullable.empty())
                return false;
            mendOperator();
            failRoads(outage, someOf(known->second));
            if (retry) {
                note("tap 重新加载 on " + page->className());
                harness.tap(retry);
            } else {
                auto view = pick(pullable);
                note(std::string("pull down ") + view->className() + " on " + page->className());
                view->setContentOffset({ view->contentOffset().x, -view->contentInset().top }, false);
                harness.scroll(view, -150);
            }
            settle();
            return true;
        }

        std::string open(const ScreenRoad& road)
        {
            std::optional<std::shared_ptr<ui::ViewController>> made;
            road.open([&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
            harness.runUntil([&] { return made.has_value(); });
            openerDone();
            auto stack = frontStack();
            if (!made || !*made || !stack)
                return "open " + road.name + " (none)";
            stack->pushViewController(*made, false);
            settle();
            if (stack->topViewController() != *made && !(*made)->presentedViewController())
                broke("the opened " + road.name + " is not on top");
            return "open " + road.name;
        }

        // The demo's openers of screens ask roads of their own (the goods or questionnaire to show) and only log
        // their failures: what the step asked and told counts from when the screen was made.
        void openerDone() { m_openerEnd = before(); }

        bool stepTap(std::string& tapped)
        {
            auto found = tappables();
            if (found.empty())
                return false;
            auto view = pickTap(found);
            tapped = testsupport::UiHarness::textOf(*view);
            m_lastTap = tapKey(*view);
            note(std::string("tap ") + view->className() + " \"" + tapped + "\" on " + front()->className());
            harness.tap(view);
            settle();
            return true;
        }

        // Taps what asked roads when it was tapped before, with those roads (or one of them) failing. The
        // operator is mended after the step's check.
        bool stepTapFailing(std::string& tapped)
        {
            std::vector<std::shared_ptr<ui::View>> known;
            for (auto& view : tappables())
                if (m_tapRoads.count(tapKey(*view)))
                    known.push_back(view);
            if (known.empty())
                return false;
            auto view = pickTap(known);
            auto frontBefore = front();
            tapped = testsupport::UiHarness::textOf(*view);
            m_lastTap = tapKey(*view);
            mendOperator();
            failRoads(pickOutage(), someOf(m_tapRoads[m_lastTap]));
            note(std::string("tap ") + view->className() + " \"" + tapped + "\" on " + front()->className()
                + " with its roads failing");
            harness.tap(view);
            settle();
            // A tap that opened a page (a goods from its list) is followed by a look over it, as an opened screen.
            if (front() != frontBefore)
                readDown();
            return true;
        }

        // The app ends and starts again, the roads it asks as it starts (or one of them) failing; the operator is
        // mended after the step's check.
        bool stepRelaunchFailing(Outage outage)
        {
            if (m_launchRoads.empty())
                return false;
            mendOperator();
            failRoads(outage, someOf(m_launchRoads));
            startAgain();
            return true;
        }

        void startAgain()
        {
            note("the app starts again");
            for (auto& alert : ui::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            app.reset();
            launch();
            settle();
        }

        bool stepScroll()
        {
            auto page = front();
            if (!page || !page->isViewLoaded())
                return false;
            testsupport::UiHarness scope(page->view());
            std::vector<std::shared_ptr<ui::ScrollView>> scrollers;
            for (auto& view : scope.findAll<ui::ScrollView>())
                if (inFront(*app->window(), view))
                    scrollers.push_back(view);
            if (scrollers.empty())
                return false;
            auto view = pick(scrollers);
            double dy = (random() % 2 ? 1 : -1) * double(100 + random() % 900);
            note(std::string("scroll ") + view->className() + " by " + std::to_string(int(dy)) + " on "
                + page->className());
            harness.scroll(view, dy);
            settle();
            return true;
        }

        bool stepBack()
        {
            if (!ui::AlertView::visibleAlerts().empty())
                return false;
            auto page = front();
            if (!page)
                return false;
            note(std::string("back from ") + page->className());
            if (page->goBackByKey()) {
                settle();
                return true;
            }
            auto* stack = frontStack();
            if (stack && stack->viewControllers().size() > 1) {
                auto& below = stack->viewControllers()[stack->viewControllers().size() - 2];
                auto expected = below;
                stack->popViewController(false);
                settle();
                if (stack->topViewController() != expected)
                    broke("back did not return to the page below");
                return true;
            }
            auto& presented = app->window()->presentedStack();
            if (presented.empty())
                return false;
            auto top = presented.back();
            top->dismissViewController(false);
            settle();
            return true;
        }

        bool stepTab()
        {
            auto tabs = shell();
            if (!tabs || !ui::AlertView::visibleAlerts().empty())
                return false;
            // Pushed pages hide the tab bar: a person goes back to the tab's first page for it.
            if (!inFront(*app->window(), tabs->tabBar()->itemButton(0)) && app->window()->presentedStack().empty()) {
                if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())) {
                    note("back to the first page of the tab");
                    stack->popToRootViewController(false);
                    settle();
                    // The way back is a step of its own: the first page may ask its roads again as it comes back
                    // (a web page reloads), and says their failure itself, not the tab switched to.
                    return true;
                }
            }
            if (!inFront(*app->window(), tabs->tabBar()->itemButton(0)))
                return false;
            size_t index = random() % 5;
            note("tab " + std::to_string(index));
            harness.tap(tabs->tabBar()->itemButton(index));
            settle();
            return true;
        }

        // A change made elsewhere: a page over the front one posts it, and the front page comes back.
        bool stepChangeElsewhere(const std::vector<ScreenRoad>& screens)
        {
            auto stack = frontStack();
            // The page of the stack: the front page may be a child of it.
            auto page = stack ? stack->topViewController() : nullptr;
            if (!page || !ui::AlertView::visibleAlerts().empty())
                return false;
            static const Changes::Kind kinds[] = { Changes::Kind::CartLines, Changes::Kind::Orders,
                Changes::Kind::AfterSales, Changes::Kind::Tickets, Changes::Kind::Listings, Changes::Kind::Favourites };
            auto kind = kinds[random() % std::size(kinds)];
            auto over = pick(screens);
            note("change " + std::to_string(int(kind)) + " on " + over.name + " over " + page->className()
                + ", and back");
            std::optional<std::shared_ptr<ui::ViewController>> made;
            over.open([&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
            harness.runUntil([&] { return made.has_value(); });
            openerDone();
            if (made && *made) {
                stack->pushViewController(*made, false);
                settle();
                // The page over goes before the step's check: what it said of its own roads is noted now.
                m_saidOver = saysFailure(**made);
            }
            Changes::post(kind);
            settle();
            if (stack->topViewController() != page)
                stack->popToViewController(page.get(), false);
            settle();
            if (stack->topViewController() != page)
                broke(std::string("coming back did not show ") + page->className() + " again but "
                    + (stack->topViewController() ? stack->topViewController()->className() : "nothing") + " of "
                    + std::to_string(stack->viewControllers().size())
                    + (made && *made ? " (opened)" : " (none opened)"));
            return true;
        }

        // Takes one step of a road (take says whether it could, and what it tapped) and checks after it what must
        // always hold; the operator is mended after a step that failed roads for itself.
        bool takeStep(const std::string& road, const std::function<bool(std::string& tapped)>& take)
        {
            clearToast();
            m_saidOver = false;
            m_readClaims.clear();
            auto was = before();
            m_openerEnd.reset();
            auto frontBefore = front();
            std::string tapped;
            if (!take(tapped))
                return false;
            if (m_openerEnd) {
                was.requests = m_openerEnd->requests;
                was.told = m_openerEnd->told;
                was.quiet = m_openerEnd->quiet;
            }
            check(road, was, tapped, front() != frontBefore);
            if (road == "open failing" || road == "reload failing" || road == "tap failing"
                || road == "start failing") {
                note("the operator mended");
                mendOperator();
            }
            return true;
        }

        void walk(uint64_t ciSeed)
        {
            m_seed = ciSeed;
            m_stepCount = 200;
            m_keepGoing = std::getenv("BRELLISK_WALK_ALL") != nullptr;
            if (auto* text = std::getenv("BRELLISK_WALK_SEED"))
                m_seed = std::strtoull(text, nullptr, 10);
            if (auto* text = std::getenv("BRELLISK_WALK_STEPS"))
                m_stepCount = std::strtoul(text, nullptr, 10);
            random.seed(m_seed);
            auto screens = screenRoads();
            std::map<std::string, size_t> reached;
            const std::vector<std::pair<int, std::string>> roads {
                { 14, "open" },
                { 30, "tap" },
                { 10, "scroll" },
                { 16, "back" },
                { 12, "tab" },
                { 3, "fail: an empty reply" },
                { 3, "fail: a 500" },
                { 3, "fail: plain text" },
                { 1, "fail: held" },
                { 2, "fail: no reply" },
                { 6, "mend" },
                { 5, "change elsewhere" },
                { 6, "open failing" },
                { 6, "reload failing" },
                { 8, "tap failing" },
                { 2, "start failing" },
            };
            int total = 0;
            for (auto& [weight, name] : roads)
                total += weight;
            for (size_t step = 0; step < m_stepCount && !m_failed && !HasFatalFailure(); ++step) {
                int draw = int(random() % total);
                std::string road;
                for (auto& [weight, name] : roads) {
                    if (draw < weight) {
                        road = name;
                        break;
                    }
                    draw -= weight;
                }
                std::string reachedName = road;
                bool took = takeStep(road, [&](std::string& tapped) {
                    if (road == "open")
                        reachedName = stepOpen(screens);
                    else if (road == "tap")
                        return stepTap(tapped);
                    else if (road == "scroll")
                        return stepScroll();
                    else if (road == "back")
                        return stepBack();
                    else if (road == "tab")
                        return stepTab();
                    else if (road == "fail: an empty reply")
                        breakOperator(Outage::EmptyReply);
                    else if (road == "fail: a 500")
                        breakOperator(Outage::ServerError);
                    else if (road == "fail: plain text")
                        breakOperator(Outage::PlainText);
                    else if (road == "fail: held")
                        breakOperator(Outage::Held);
                    else if (road == "fail: no reply")
                        breakOperator(Outage::NoReply);
                    else if (road == "mend") {
                        note("the operator mended");
                        mendOperator();
                    } else if (road == "open failing")
                        reachedName = stepOpenFailing(screens, pickOutage());
                    else if (road == "reload failing")
                        return stepReloadFailing(pickOutage());
                    else if (road == "tap failing")
                        return stepTapFailing(tapped);
                    else if (road == "start failing")
                        return stepRelaunchFailing(pickOutage());
                    else
                        return stepChangeElsewhere(screens);
                    return true;
                });
                if (!took)
                    continue;
                ++reached[reachedName];
                if (road != reachedName)
                    ++reached[road];
            }
            mendOperator();
            std::printf("walk of seed %llu, %zu steps: steps that reached each road\n",
                static_cast<unsigned long long>(m_seed), m_steps.size());
            for (auto& [name, count] : reached)
                std::printf("  %-40s %zu\n", name.c_str(), count);
            for (auto& tap : m_payTaps)
                std::printf("  money moved on a tap of \"%s\"\n", tap.c_str());
            if (std::getenv("BRELLISK_WALK_TRACE"))
                for (auto& line : m_steps)
                    std::printf("  %s\n", line.c_str());
            EXPECT_TRUE(m_breaks.empty()) << "the walk of seed " << m_seed << " broke " << m_breaks.size() << " ways";
            // Every kind of step is taken by every fixed walk (a screen need not be). A held reply is drawn
            // mostly by the steps that fail roads for themselves, which are counted.
            if (!std::getenv("BRELLISK_WALK_SEED")) {
                std::string unreached;
                for (auto& [weight, name] : roads)
                    if (!reached.count(name) && name != "fail: held")
                        unreached += "\n  " + name;
                EXPECT_TRUE(unreached.empty()) << "the walk of seed " << m_seed << " reached none of:" << unreached;
            }
        }

        std::mt19937_64 random;
        uint64_t m_seed { 0 };
        size_t m_stepCount { 0 };
        std::vector<std::string> m_steps;
        std::set<std::string> m_askedPaths;
        std::vector<std::string> m_payTaps;
        std::set<std::string> m_brokenPaths;
        // The roads each page (by class) and each opened screen (by name) asked as it came on screen.
        std::map<std::string, std::set<std::string>> m_pageRoads;
        std::map<std::string, std::set<std::string>> m_openRoads;
        std::string m_lastOpened;
        // The roads each tap (by page, kind of view and text) asked.
        std::map<std::string, std::set<std::string>> m_tapRoads;
        std::set<std::string> m_launchRoads;
        std::optional<Before> m_openerEnd;
        std::string m_lastTap;
        // The walk's own check held on every step a test took, or says each way it broke.
        void expectNoBreaks()
        {
            std::string breaks;
            for (auto& what : m_breaks)
                breaks += "\n  " + what;
            EXPECT_TRUE(m_breaks.empty()) << "the walk's check broke:" << breaks;
        }
        // The toasts shown during the step.
        std::vector<std::string> m_toasts;
        // A page opened over the front one, and gone again in the step, said a failure.
        bool m_saidOver { false };
        // What the front page claimed of a road's answer while the step read it down (see readDown).
        std::set<std::string> m_readClaims;
        // The pages whose list came empty (see check).
        std::vector<std::weak_ptr<ui::ViewController>> m_saidNone;
        bool m_keepGoing { false };
        std::set<std::string> m_breaks;
        Outage m_outage { Outage::None };
        int m_port { 0 };
        bool m_failed { false };
    };

    TEST_F(AppWalkJourney, FirstSeed) { walk(20261215); }
    TEST_F(AppWalkJourney, SecondSeed) { walk(102); }
    TEST_F(AppWalkJourney, ThirdSeed) { walk(1011); }
    TEST_F(AppWalkJourney, FourthSeed) { walk(106); }
    // A walk that tries 加入购物车 with its road failing.
    TEST_F(AppWalkJourney, FifthSeed) { walk(8); }

    // The walk's own check on a page that comes back while the operator answers nothing: what the page held from
    // before says nothing of the roads that went unanswered. The demo's coupons include one without dates, whose
    // row says "没有有效期" of itself (the page asks again as it comes back, and says that failure); the result of
    // an order sent before asks nothing at all. Each road is one step of the walk, checked as the walk checks it.
    TEST_F(AppWalkJourney, WhatAPageHeldSaysNothingOfRoadsLeftUnanswered)
    {
        struct Case {
            const char* name;
            ScreenRoad page;
            const char* held;
        };
        auto screens = screenRoads();
        auto named = [&](const std::string& name) {
            auto found
                = std::find_if(screens.begin(), screens.end(), [&](auto& screen) { return screen.name == name; });
            if (found != screens.end())
                return *found;
            ADD_FAILURE() << "no screen " << name << " to open";
            return ScreenRoad { name, [](auto ready) { ready(nullptr); } };
        };
        const Case cases[] = {
            { "a coupon without dates", named("myCoupons"), "没有有效期" },
            { "the result of an order sent before",
                { "commitResult",
                    [](auto ready) {
                        ready(CommitResultViewController::make(
                            CommitResultViewController::goodsOrder, "", "您选择的商品已经提交成功"));
                    } },
                "您选择的商品已经提交成功" },
        };
        m_keepGoing = true;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            mendOperator();
            startAgain();
            ASSERT_TRUE(takeStep("open", [&](std::string&) {
                note("open " + c.page.name);
                open(c.page);
                return true;
            }));
            auto page = front();
            ASSERT_TRUE(page);
            EXPECT_TRUE(harness.findByText(c.held, { .root = page->view().get() }));
            ASSERT_TRUE(takeStep("fail: no reply", [&](std::string&) {
                breakOperator(Outage::NoReply);
                return true;
            }));
            ASSERT_TRUE(takeStep("open", [&](std::string&) {
                note("open goodsList over " + page->className());
                open(named("goodsList"));
                return true;
            }));
            ASSERT_TRUE(takeStep("back", [&](std::string&) { return stepBack(); }));
            EXPECT_EQ(front(), page);
            EXPECT_TRUE(harness.findByText(c.held, { .root = page->view().get() }));
        }
        expectNoBreaks();
    }

    // The walk's own check on the roads to the home page of an estate without notices (望京花园): the strip's
    // "暂时没有新的物业通知哦～" is what the notices road answered when only the estate's cash coupon check failed,
    // and the failure in the strip's place when the notices road failed too. Each road is one step of the walk,
    // checked as the walk checks it.
    TEST_F(AppWalkJourney, TheHomePageOfAnEstateWithoutNoticesSaysNoneOnlyWhenItsNoticesCame)
    {
        const std::string coupon = "appmarketactive/appcashcoupon/validateOwner.do";
        const std::string notices = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
        struct Road {
            const char* name;
            std::set<std::string> failing;
            bool byTab; // back to the home tab from another, else the app starts again
            const char* strip;
        };
        const Road roads[] = {
            { "a start, the coupon check failing", { coupon }, false, "暂时没有新的物业通知哦～" },
            { "a return to the tab, the coupon check failing", { coupon }, true, "暂时没有新的物业通知哦～" },
            { "a start, the notices failing", { notices }, false, kServiceFailureText },
            { "a start, the notices and the coupon check failing", { notices, coupon }, false, kServiceFailureText },
            { "a return to the tab, the notices failing", { notices }, true, kServiceFailureText },
        };
        m_keepGoing = true;
        ASSERT_TRUE(ProjectChoice::store("21", "望京花园", "QR-21-WJHY"));
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            mendOperator();
            startAgain();
            if (road.byTab) {
                note("tab 3");
                harness.tap(shell()->tabBar()->itemButton(3));
                settle();
            }
            ASSERT_TRUE(takeStep(road.byTab ? "tab" : "start failing", [&](std::string&) {
                failRoads(Outage::EmptyReply, road.failing);
                if (!road.byTab) {
                    startAgain();
                    return true;
                }
                note("tab 0");
                harness.tap(shell()->tabBar()->itemButton(0));
                settle();
                return true;
            }));
            auto page = std::dynamic_pointer_cast<HomeViewController>(front());
            ASSERT_TRUE(page && page->cell());
            auto strip = page->cell()->scrollview();
            EXPECT_TRUE(harness.findByText(road.strip, { .root = strip.get() }));
            EXPECT_EQ(server.lastRequestTo(notices)->param("projectId"), "21");
        }
        expectNoBreaks();
    }
    // The walk's own check after the app started again while the resident was typing: the new app starts with the
    // keyboard down, so the toast of a failure stands at the bottom, clear of the page, and the repair categories
    // page whose types did not come is read as saying the failure in its list of sub-types, not as showing an
    // empty list. Each road is one step of the walk, checked as the walk checks it.
    TEST_F(AppWalkJourney, AStartAfterTypingBeginsWithTheKeyboardDown)
    {
        m_keepGoing = true;
        auto screens = screenRoads();
        auto signIn
            = std::find_if(screens.begin(), screens.end(), [](auto& screen) { return screen.name == "accountSignIn"; });
        ASSERT_NE(signIn, screens.end());
        ASSERT_TRUE(takeStep("open", [&](std::string&) {
            note("open accountSignIn");
            open(*signIn);
            return true;
        }));
        auto field = harness.findAll<ui::TextField>({ .root = front()->view().get() });
        ASSERT_FALSE(field.empty());
        ASSERT_TRUE(harness.tap(field.front()));
        ASSERT_TRUE(ui::Keyboard::isVisible()) << "typing into the sign-in page";

        ASSERT_TRUE(takeStep("start failing", [&](std::string&) {
            startAgain();
            return true;
        }));
        EXPECT_FALSE(ui::Keyboard::isVisible()) << "the app started again with nothing typed into";

        ASSERT_TRUE(takeStep("open failing", [&](std::string&) {
            failRoads(Outage::EmptyReply, { "kvtapp/rest/crmFeedBackInfo/serviceTypeList" });
            note("open the repair categories with their roads failing");
            open({ "repairCategories", [](auto ready) { ready(std::make_shared<CategorySelectedViewController>()); } });
            return true;
        }));
        auto page = std::dynamic_pointer_cast<CategorySelectedViewController>(front());
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->subCategoryTableView()->showsLoadFailure());
        EXPECT_TRUE(harness.findByText(kServiceFailureText, { .root = page->view().get() }));
        auto toast = AppToast::shareInstance();
        ASSERT_TRUE(toast->superview());
        EXPECT_EQ(toast->frame().maxY(), app->window()->bounds().height() - 60) << "the toast stands at the bottom";
        expectNoBreaks();
    }
    // The walk's own check on a start that lands on the payment of an order whose submission got no answer before,
    // while the home page's notices fail: the home page says the failure in its strip, and the app then puts the
    // payment over it, so the failure is said beneath the page in front, where the resident sees it on going back.
    // Each road is one step of the walk, checked as the walk checks it.
    TEST_F(AppWalkJourney, AFailureSaidBeneathThePaymentAStartLandsOnIsSaid)
    {
        const std::string notices = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
        m_keepGoing = true;
        auto screens = screenRoads();
        auto detail = std::find_if(
            screens.begin(), screens.end(), [](auto& screen) { return screen.name == "waresDetail G1001"; });
        ASSERT_NE(detail, screens.end());
        ASSERT_TRUE(takeStep("open", [&](std::string&) {
            note("open waresDetail G1001");
            open(*detail);
            return true;
        }));
        ASSERT_TRUE(takeStep("tap", [&](std::string&) {
            note("tap 立即购买");
            EXPECT_TRUE(harness.tapText("立即购买"));
            settle();
            return true;
        }));
        ASSERT_TRUE(takeStep("fail: no reply", [&](std::string&) {
            breakOperator(Outage::NoReply);
            return true;
        }));
        ASSERT_TRUE(takeStep("tap", [&](std::string&) {
            note("tap 提交订单");
            EXPECT_TRUE(harness.tapText("提交订单", { .root = front()->view().get() }));
            settle();
            return true;
        }));
        ASSERT_TRUE(takeStep("mend", [&](std::string&) {
            mendOperator();
            return true;
        }));
        ASSERT_TRUE(takeStep("start failing", [&](std::string&) {
            failRoads(Outage::EmptyReply, { notices });
            startAgain();
            return true;
        }));
        ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(front()))
            << (front() ? front()->className() : "no page");
        auto home = std::dynamic_pointer_cast<HomeViewController>(frontStack()->viewControllers().front());
        ASSERT_TRUE(home && home->cell());
        EXPECT_TRUE(harness.findByText(kServiceFailureText, { .root = home->cell()->scrollview().get() }));
        expectNoBreaks();
    }
}
}
