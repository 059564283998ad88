#include "app/Changes.h"
#include "app/Screens.h"
#include "boot/DemoScreens.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/CollectionView.h"
#include "tests/journeys/WalletJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// fail, fail the front page's own roads and pull it down or tap 重新加载), and after every step the walk checks
// what must always hold. A screen's roads are learnt from what it asked as it came on screen before. A failing
// walk prints its seed and its steps; BRELLISK_WALK_SEED walks one seed instead of the fixed ones,
// BRELLISK_WALK_STEPS makes a walk longer.
namespace journeytest {
namespace {

    using operatorstub::RecordedRequest;
    using operatorstub::Reply;

    enum class Outage { None, EmptyReply, ServerError, NoReply };

    const char* outageName(Outage outage)
    {
        switch (outage) {
        case Outage::None:
            return "none";
        case Outage::EmptyReply:
            return "an empty reply";
        case Outage::ServerError:
            return "a 500";
        case Outage::NoReply:
            return "no reply";
        }
        return "?";
    }

    // Texts a list shows when it holds nothing, or has nothing more: a list that did not come must not say them.
    bool saysEmptyOrEnd(const std::string& text)
    {
        return text == "没有更多数据了" || text.rfind("暂无", 0) == 0;
    }

    class AppWalkJourney : public WalletJourney {
    protected:
        void SetUp() override
        {
            WalletJourney::SetUp();
            if (HasFatalFailure())
                return;
            launch();
            ASSERT_TRUE(shell()) << "the demo resident starts on the tab shell";
            settle();
            m_port = server.port();
        }

        void TearDown() override
        {
            if (m_outage == Outage::NoReply)
                server.start(m_port);
            SignedInJourney::TearDown();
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
            };
            for (auto& made : makers) {
                const Screens::Maker* maker = made.second;
                std::string name = made.first;
                roads.push_back({ name, [maker, name](auto ready) { ready(Screens::make(*maker, name)); } });
            }
            roads.push_back({ "waresDetail G1001",
                [](auto ready) { ready(Screens::make(Screens::shared().waresDetail, "waresDetail", "G1001")); } });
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

        static bool inFront(ui::Window& window, const std::shared_ptr<ui::View>& view)
        {
            if (!testsupport::UiHarness::isVisible(*view) || !view->window())
                return false;
            // The centre of the part its clipping ancestors and the window leave showing, as a finger finds it.
            auto box = view->convertRectToView(view->bounds(), nullptr);
            for (auto ancestor = view->superview(); ancestor; ancestor = ancestor->superview())
                if (ancestor->clipsToBounds())
                    box = box.intersection(ancestor->convertRectToView(ancestor->bounds(), nullptr));
            box = box.intersection(window.bounds());
            if (box.isEmpty() || box.width() < 1 || box.height() < 1)
                return false;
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

        template<class T> T pick(const std::vector<T>& from) { return from[random() % from.size()]; }

        void note(const std::string& line)
        {
            m_steps.push_back(std::to_string(m_steps.size() + 1) + ". " + line);
        }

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
                if (outage == Outage::EmptyReply)
                    server.handle(path, [](const RecordedRequest&) { return Reply { 200, "text/xml", "" }; });
                else
                    server.handle(path,
                        [](const RecordedRequest&) { return Reply { 500, "text/plain", "Internal Server Error" }; });
                named += (named.empty() ? "" : ", ") + path;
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
            m_outage = Outage::None;
            m_brokenPaths.clear();
        }

        // A page's own failure text: its failure view, a failed footer, a toast or an alert.
        bool saysFailure(ui::ViewController& page) const
        {
            if (!toastText().empty() || !ui::AlertView::visibleAlerts().empty())
                return true;
            if (!page.isViewLoaded())
                return false;
            testsupport::UiHarness scope(page.view());
            for (auto& failure : scope.findAll<ui::LoadFailureView>())
                if (!failure->text().empty() && testsupport::UiHarness::isVisible(*failure))
                    return true;
            for (auto& footer : scope.findAll<ui::LoadMoreFooter>())
                if (footer->hasFailed())
                    return true;
            return false;
        }

        void broke(const std::string& what)
        {
            if (m_failed)
                return;
            m_failed = true;
            std::string replay;
            for (auto& line : m_steps)
                replay += "  " + line + "\n";
            std::string shown;
            if (auto page = front(); page && page->isViewLoaded()) {
                shown = page->className();
                for (auto& text : testsupport::UiHarness(page->view()).visibleTexts())
                    shown += " \"" + text + "\"";
            }
            for (auto& alert : ui::AlertView::visibleAlerts())
                shown += " [alert " + alert->title() + "]";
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
            for (auto& text : scope.visibleTexts())
                if (saysEmptyOrEnd(text))
                    claims.insert(text);
            for (auto& footer : scope.findAll<ui::LoadMoreFooter>())
                if (footer->hasNoMoreData())
                    claims.insert(footer->stateText() + " @" + std::to_string(reinterpret_cast<uintptr_t>(footer.get())));
            return claims;
        }

        // What holds after every step.
        void check(const std::string& road, size_t requestsBefore, size_t ledgerBefore, const std::string& tapped,
            bool pageChanged, const std::set<std::string>& claimsBefore)
        {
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
            if (texts.empty() && !saysFailure(*page) && scope.findAll<ui::View>().size() < 3)
                broke(std::string("the front page ") + page->className() + " is blank");

            auto requests = server.requests();
            std::vector<RecordedRequest> step(requests.begin() + std::min(requestsBefore, requests.size()), requests.end());
            bool brokenAsked = false;
            std::map<std::string, int> forms;
            std::set<std::string> ownRoads;
            for (auto& request : step) {
                if (request.path.rfind("kvtapp/", 0) == 0) {
                    m_askedPaths.insert(request.path);
                    ownRoads.insert(request.path);
                }
                if (m_brokenPaths.count(request.path))
                    brokenAsked = true;
                if (request.method == "POST" && road == "tap") {
                    std::string key = request.path + "?" + request.body;
                    for (auto& [name, value] : request.params)
                        key += "&" + name + "=" + value;
                    if (++forms[key] == 2)
                        broke("one tap sent the form to " + request.path + " twice");
                }
            }
            // The roads a page asks as it comes on screen are its own: a later step fails them.
            if (pageChanged && !ownRoads.empty()) {
                m_pageRoads[page->className()].insert(ownRoads.begin(), ownRoads.end());
                if (road == "open" && !m_lastOpened.empty())
                    m_openRoads[m_lastOpened].insert(ownRoads.begin(), ownRoads.end());
            }
            // A page that came on screen, or loaded, while its road failed says the failure, never that its list
            // is empty or at its end.
            bool failedHere = brokenAsked || (m_outage == Outage::NoReply && road != "mend" && road.rfind("fail", 0) != 0);
            // When every road the page asked as it came failed, a toast or an alert is no excuse either: the list
            // itself did not come, so it cannot be empty or at its end.
            bool allOwnFailed = failedHere && (road == "open failing" || road == "reload failing");
            // Nor does it show an empty list in place of one that did not come.
            if (failedHere && pageChanged && (allOwnFailed || !saysFailure(*page))) {
                for (auto& list : scope.findAll<ui::ScrollView>()) {
                    if (!dynamic_cast<ui::TableView*>(list.get()) && !dynamic_cast<ui::CollectionView*>(list.get()))
                        continue;
                    testsupport::UiHarness inside(list);
                    if (inFront(*app->window(), list) && inside.visibleTexts().empty()
                        && inside.findAll<ui::TableViewCell>().empty() && inside.findAll<ui::CollectionViewCell>().empty())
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
            if (ledgerNow != ledgerBefore && road != "tap")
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
            auto road = pick(screens);
            m_lastOpened.clear();
            mendOperator();
            auto known = m_openRoads.find(road.name);
            if (known == m_openRoads.end()) {
                server.stop();
                m_outage = Outage::NoReply;
                note("the operator answers nothing");
            } else {
                failRoads(outage, known->second);
            }
            note("open " + road.name + " over " + front()->className() + " with its roads failing");
            return open(road);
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
            failRoads(outage, known->second);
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
            auto stack = frontStack();
            if (!made || !*made || !stack)
                return "open " + road.name + " (none)";
            stack->pushViewController(*made, false);
            settle();
            if (stack->topViewController() != *made && !(*made)->presentedViewController())
                broke("the opened " + road.name + " is not on top");
            return "open " + road.name;
        }

        bool stepTap(std::string& tapped)
        {
            auto found = tappables();
            if (found.empty())
                return false;
            auto view = pick(found);
            tapped = testsupport::UiHarness::textOf(*view);
            note(std::string("tap ") + view->className() + " \"" + tapped + "\" on " + front()->className());
            harness.tap(view);
            settle();
            return true;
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
            note(std::string("scroll ") + view->className() + " by " + std::to_string(int(dy)) + " on " + page->className());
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
            note("change " + std::to_string(int(kind)) + " on " + over.name + " over " + page->className() + ", and back");
            std::optional<std::shared_ptr<ui::ViewController>> made;
            over.open([&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
            harness.runUntil([&] { return made.has_value(); });
            if (made && *made) {
                stack->pushViewController(*made, false);
                settle();
            }
            Changes::post(kind);
            settle();
            if (stack->topViewController() != page)
                stack->popToViewController(page.get(), false);
            settle();
            if (stack->topViewController() != page)
                broke(std::string("coming back did not show ") + page->className() + " again but "
                    + (stack->topViewController() ? stack->topViewController()->className() : "nothing") + " of "
                    + std::to_string(stack->viewControllers().size()) + (made && *made ? " (opened)" : " (none opened)"));
            return true;
        }

        void walk(uint64_t ciSeed)
        {
            m_seed = ciSeed;
            m_stepCount = 200;
            if (auto* text = std::getenv("BRELLISK_WALK_SEED"))
                m_seed = std::strtoull(text, nullptr, 10);
            if (auto* text = std::getenv("BRELLISK_WALK_STEPS"))
                m_stepCount = std::strtoul(text, nullptr, 10);
            random.seed(m_seed);
            auto screens = screenRoads();
            std::map<std::string, size_t> reached;
            const std::vector<std::pair<int, std::string>> roads {
                { 14, "open" }, { 30, "tap" }, { 10, "scroll" }, { 16, "back" }, { 12, "tab" },
                { 3, "fail: an empty reply" }, { 3, "fail: a 500" }, { 2, "fail: no reply" }, { 5, "mend" },
                { 5, "change elsewhere" }, { 6, "open failing" }, { 6, "reload failing" },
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
                auto requestsBefore = server.requests().size();
                auto ledgerBefore = std::filesystem::exists(ledger) ? std::filesystem::file_size(ledger) : 0;
                auto before = front();
                auto claimsBefore = endClaims();
                std::string tapped;
                std::string reachedName = road;
                bool took = true;
                if (road == "open")
                    reachedName = stepOpen(screens);
                else if (road == "tap")
                    took = stepTap(tapped);
                else if (road == "scroll")
                    took = stepScroll();
                else if (road == "back")
                    took = stepBack();
                else if (road == "tab")
                    took = stepTab();
                else if (road == "fail: an empty reply")
                    breakOperator(Outage::EmptyReply);
                else if (road == "fail: a 500")
                    breakOperator(Outage::ServerError);
                else if (road == "fail: no reply")
                    breakOperator(Outage::NoReply);
                else if (road == "mend") {
                    note("the operator mended");
                    mendOperator();
                } else if (road == "open failing")
                    reachedName = stepOpenFailing(screens, random() % 2 ? Outage::EmptyReply : Outage::ServerError);
                else if (road == "reload failing")
                    took = stepReloadFailing(random() % 2 ? Outage::EmptyReply : Outage::ServerError);
                else
                    took = stepChangeElsewhere(screens);
                if (!took)
                    continue;
                ++reached[reachedName];
                if (road != reachedName)
                    ++reached[road];
                check(road, requestsBefore, ledgerBefore, tapped, front() != before, claimsBefore);
                if (road == "open failing" || road == "reload failing") {
                    note("the operator mended");
                    mendOperator();
                }
            }
            mendOperator();
            std::printf("walk of seed %llu, %zu steps: steps that reached each road\n",
                static_cast<unsigned long long>(m_seed), m_steps.size());
            for (auto& [name, count] : reached)
                std::printf("  %-40s %zu\n", name.c_str(), count);
            for (auto& tap : m_payTaps)
                std::printf("  money moved on a tap of \"%s\"\n", tap.c_str());
            // Every kind of step is taken by every fixed walk (a screen need not be).
            if (!std::getenv("BRELLISK_WALK_SEED")) {
                std::string unreached;
                for (auto& [weight, name] : roads)
                    if (!reached.count(name))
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
        Outage m_outage { Outage::None };
        int m_port { 0 };
        bool m_failed { false };
    };

    TEST_F(AppWalkJourney, FirstSeed) { walk(20261215); }
    TEST_F(AppWalkJourney, SecondSeed) { walk(7340117); }
    TEST_F(AppWalkJourney, ThirdSeed) { walk(1011); }

}
}
