#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/PendingSubOrder.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

const char* const kCartModule = "rest/goodsModuleInfo";
const char* const kSaveOperation = "saveShoppingCartOrder";
const char* const kDetailOperation = "getShoppingsDetail";

bool isEmptyRecord(const std::shared_ptr<ShopCartModel>& line)
{
    return !line || (line->cartId() == 0 && !line->wsId());
}

// A removal of an ordered line is kept among the pending submissions under this operation until the server takes
// it, one per resident, project, goods and style.
const char* const kKeptRemoval = "rest/goodsModuleInfo/saveShoppingCartOrder";

std::string keptRemovalKey(const std::string& userId, const std::string& projectId,
    const std::optional<std::string>& goodsId, const std::optional<std::string>& style)
{
    return std::string("cart-removal?")
        + net::formEncode({ { "userId", userId }, { "projectId", projectId }, { "goodsId", goodsId.value_or("") },
            { "goodsModel", style.value_or("") } });
}

PendingSubOrder keptRemoval(const Parameters& removal)
{
    PendingSubOrder kept;
    kept.account = LoginConfig::Instance().userID();
    kept.params = removal;
    kept.operation = kKeptRemoval;
    kept.subOrderNo = keptRemovalKey(
        kept.param("userId"), kept.param("projectId"), kept.param("goodsId"), kept.param("goodsModel"));
    return kept;
}

// Removals the server took while the app ran, by key, each with the count of takings at that moment: a fill of
// the cart asked for before a removal was taken may still hold its line. Used on the main thread only.
std::map<std::string, uint64_t>& takenRemovals()
{
    static std::map<std::string, uint64_t> taken;
    return taken;
}
uint64_t& takings()
{
    static uint64_t count { 0 };
    return count;
}

// Sends a removal through the road; once the server took it ("1") its kept copy is forgotten. answered runs after
// any outcome.
void sendRemoval(RequestRoad& road, const PendingSubOrder& removal, std::function<void()> answered)
{
    auto key = removal.subOrderNo;
    road.getStringFromServer(
        kCartModule, kSaveOperation, std::string("POST"), removal.params,
        [key, answered](std::optional<std::string> reply) {
            if (reply && *reply == "1") {
                foundation::Log::info("购物车同步成功");
                takenRemovals()[key] = ++takings();
                DBOperation::Instance().forgetPendingSubOrder(key);
            } else {
                foundation::Log::warning("购物车同步失败");
            }
            if (answered)
                answered();
        },
        RequestFailure::quiet("a removal of an ordered line stays kept and is sent again before the cart is next "
                              "filled from the server",
            [answered](const RequestError&) {
                foundation::Log::warning("购物车同步失败");
                if (answered)
                    answered();
            }));
}

// A count of a line the resident set, with what its page runs on the outcome.
struct CountChange {
    std::function<void(const std::string&)> success;
    RequestFailure failure;
    std::function<void()> refused;
};

// The server's cart takes whichever count of a line arrives last, so a line has one count under way at a time; the
// counts set meanwhile wait, and only the newest of them is sent once the one under way is answered.
struct CountSends {
    // The changes of the count under way, held by its callbacks: a request whose callbacks are dropped unrun
    // leaves the line free.
    std::weak_ptr<void> underWay;
    // The newest count waiting, the page that set it and the changes it stands for.
    Parameters parameters;
    std::shared_ptr<BaseViewController> page;
    std::vector<CountChange> waiting;
};

// By line (the key of its removal). Used on the main thread only.
std::map<std::string, CountSends>& countSends()
{
    static std::map<std::string, CountSends> sends;
    return sends;
}

bool sendNewerCount(const std::string& key, std::vector<CountChange>& answered);

void sendCount(const std::string& key)
{
    auto& sends = countSends()[key];
    auto changes = std::make_shared<std::vector<CountChange>>(std::exchange(sends.waiting, {}));
    sends.underWay = changes;
    auto self = std::move(sends.page);
    self->getStringFromServer(
        kCartModule, kSaveOperation, std::string("POST"), sends.parameters,
        [self, key, changes](std::optional<std::string> reply) {
            if (sendNewerCount(key, *changes))
                return;
            if (reply && *reply == "1") {
                // The line's count the server took now stands over an earlier removal kept for it.
                takenRemovals().erase(key);
                DBOperation::Instance().forgetPendingSubOrder(key);
                for (auto& change : *changes) {
                    if (change.success)
                        change.success(*reply);
                }
                return;
            }
            Common::showBottomToast("商品信息不正确, 无法加入购物车");
            self->downLoadCartInfoFromServerForException();
            for (auto& change : *changes) {
                if (change.refused)
                    change.refused();
            }
        },
        RequestFailure::passOn([self, key, changes](const RequestError& error) {
            if (sendNewerCount(key, *changes))
                return;
            self->downLoadCartInfoFromServerForException();
            for (auto& change : *changes)
                change.failure(error);
        }));
}

bool sendNewerCount(const std::string& key, std::vector<CountChange>& answered)
{
    auto found = countSends().find(key);
    if (found == countSends().end())
        return false;
    if (found->second.waiting.empty()) {
        countSends().erase(found);
        return false;
    }
    // The newer count stands for the answered changes too: its outcome is theirs.
    auto& waiting = found->second.waiting;
    waiting.insert(waiting.begin(), std::make_move_iterator(answered.begin()), std::make_move_iterator(answered.end()));
    sendCount(key);
    return true;
}
}

void BaseViewController::updateCartInfoToServerSuccess(
    std::function<void(const std::string&)> success, Failure failure, std::function<void()> refused)
{
    auto latest = DBOperation::Instance().selectLatestDataFromCart();
    if (isEmptyRecord(latest))
        return;

    Parameters parameters {
        { "userId", LoginConfig::Instance().userID() },
        { "projectId", latest->projectId().value_or("") },
        { "goodsId", latest->wsId().value_or("") },
        { "goodsNum", std::to_string(latest->count()) },
        { "goodsModel", latest->waresStyle().value_or("") },
    };
    auto key = keptRemovalKey(
        LoginConfig::Instance().userID(), latest->projectId().value_or(""), latest->wsId(), latest->waresStyle());
    auto& sends = countSends()[key];
    sends.page = std::static_pointer_cast<BaseViewController>(shared_from_this());
    sends.parameters = std::move(parameters);
    sends.waiting.push_back({ std::move(success), std::move(failure), std::move(refused) });
    if (sends.underWay.expired())
        sendCount(key);
}

std::optional<Parameters> BaseViewController::cartRemovalParameters(const std::shared_ptr<ShopCartModel>& line)
{
    if (!line)
        return std::nullopt;
    auto project = foundation::UserDefaults::standard().string("projectId");
    if (!project) {
        foundation::Log::warning("购物车同步失败: no project chosen");
        return std::nullopt;
    }
    return Parameters {
        { "userId", LoginConfig::Instance().userID() },
        { "projectId", *project },
        { "goodsId", line->wsId().value_or("") },
        { "goodsNum", "0" },
        { "goodsModel", line->waresStyle().value_or("") },
    };
}

void BaseViewController::deleteCartInfoToServerByShopCartModel(const std::shared_ptr<ShopCartModel>& line)
{
    auto parameters = cartRemovalParameters(line);
    if (!parameters)
        return;
    // Kept before it is sent: a lost reply must not let the line come back at the next fill from the server.
    auto removal = keptRemoval(*parameters);
    if (!DBOperation::Instance().keepPendingSubOrders({ removal }))
        foundation::Log::warning("购物车同步: the removal of an ordered line could not be kept");
    sendRemoval(*this, removal, {});
}

void BaseViewController::sendKeptCartRemovals(std::function<void()> then)
{
    auto kept = DBOperation::Instance().pendingSubOrders(LoginConfig::Instance().userID(), kKeptRemoval);
    if (kept.empty()) {
        if (then)
            then();
        return;
    }
    // A road of its own, alive until the last answer: the caller's screen may be gone by then.
    auto road = std::make_shared<RequestRoad>();
    road->setHudHidden(true);
    auto left = std::make_shared<size_t>(kept.size());
    auto answered = [road, left, then = std::move(then)] {
        if (--*left == 0 && then)
            then();
    };
    for (auto& removal : kept)
        sendRemoval(*road, removal, answered);
}

uint64_t BaseViewController::cartFillTicket() { return takings(); }

ShopCartModel::List BaseViewController::withoutRemovedLines(ShopCartModel::List lines, uint64_t ticket)
{
    auto userId = LoginConfig::Instance().userID();
    std::set<std::string> removed;
    for (auto& kept : DBOperation::Instance().pendingSubOrders(userId, kKeptRemoval))
        removed.insert(kept.subOrderNo);
    for (auto& [key, takenAt] : takenRemovals()) {
        if (takenAt > ticket)
            removed.insert(key);
    }
    if (removed.empty())
        return lines;
    std::erase_if(lines, [&](const std::shared_ptr<ShopCartModel>& line) {
        return line
            && removed.count(keptRemovalKey(userId, line->projectId().value_or(""), line->wsId(), line->waresStyle()));
    });
    return lines;
}

void BaseViewController::removeCartLineOnServer(
    const std::shared_ptr<ShopCartModel>& line, std::function<void(bool taken)> done)
{
    auto parameters = cartRemovalParameters(line);
    if (!parameters) {
        Common::showBottomToast("删除失败，请稍后重试");
        if (done)
            done(false);
        return;
    }
    getStringFromServer(
        kCartModule, kSaveOperation, std::string("POST"), *parameters,
        [done](std::optional<std::string> reply) {
            bool taken = reply && *reply == "1";
            if (!taken) {
                foundation::Log::warning("购物车同步失败");
                Common::showBottomToast("删除失败，请稍后重试");
            }
            if (done)
                done(taken);
        },
        RequestFailure::toast([done](const RequestError&) {
            if (done)
                done(false);
        }));
}

void BaseViewController::downLoadCartInfoFromServerForException()
{
    auto self = std::static_pointer_cast<BaseViewController>(shared_from_this());
    sendKeptCartRemovals([self] { fillCartFromServer(*self, {}); });
}

void BaseViewController::reloadCartFromServer(RequestRoad& road, std::function<void(bool)> done)
{
    if (DBOperation::Instance().pendingSubOrders(LoginConfig::Instance().userID(), kKeptRemoval).empty()) {
        fillCartFromServer(road, std::move(done));
        return;
    }
    // The fill waits for the kept removals; it goes on a road of its own, which the caller's need not outlive.
    auto own = std::make_shared<RequestRoad>();
    own->setHudHidden(true);
    sendKeptCartRemovals([own, done = std::move(done)] { fillCartFromServer(*own, done); });
}

void BaseViewController::fillCartFromServer(RequestRoad& road, std::function<void(bool)> done)
{
    auto ticket = cartFillTicket();
    road.getArrayFromServer(
        kCartModule, kDetailOperation, std::string("GET"), { { "userId", LoginConfig::Instance().userID() } }, "goods",
        [done, ticket](RecordList records) {
            ShopCartModel::List lines(records.size());
            std::transform(records.begin(), records.end(), lines.begin(),
                [](const Record& record) { return BaseModel::fromDictionary<ShopCartModel>(record); });
            lines = withoutRemovedLines(std::move(lines), ticket);
            // One transaction replaces every project the reply speaks for, so other projects' lines are not
            // added a second time at each rebuild.
            bool replaced = DBOperation::Instance().replaceCartDataFromServer(lines);
            if (!replaced)
                foundation::Log::warning("更新购物车失败");
            if (done)
                done(replaced);
        },
        RequestFailure::quiet("a rebuild of the local cart: the lines shown stay, and the caller hears done(false)",
            [done](const RequestError&) {
                foundation::Log::warning("更新购物车失败");
                if (done)
                    done(false);
            }));
}
