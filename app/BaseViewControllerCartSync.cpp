#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace {

const char* const kCartModule = "rest/goodsModuleInfo";
const char* const kSaveOperation = "saveShoppingCartOrder";
const char* const kDetailOperation = "getShoppingsDetail";

bool isEmptyRecord(const std::shared_ptr<ShopCartModel>& line)
{
    return !line || (line->cartId() == 0 && !line->wsId());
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
    auto self = std::static_pointer_cast<BaseViewController>(shared_from_this());
    getStringFromServer(
        kCartModule, kSaveOperation, std::string("POST"), parameters,
        [self, success = std::move(success), refused = std::move(refused)](std::optional<std::string> reply) {
            if (reply && *reply == "1") {
                if (success)
                    success(*reply);
                return;
            }
            Common::showBottomToast("商品信息不正确, 无法加入购物车");
            self->downLoadCartInfoFromServerForException();
            if (refused)
                refused();
        },
        RequestFailure::said([self, failure = std::move(failure)](const RequestError& error) {
            self->downLoadCartInfoFromServerForException();
            failure(error);
        }));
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
    getStringFromServer(
        kCartModule, kSaveOperation, std::string("POST"), *parameters,
        [](std::optional<std::string> reply) {
            if (reply && *reply == "1")
                foundation::Log::info("购物车同步成功");
            else
                foundation::Log::warning("购物车同步失败");
        },
        RequestFailure::quiet("a removal is sent after the line was ordered out of the cart, which the order shows",
            [](const RequestError&) { foundation::Log::warning("购物车同步失败"); }));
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

void BaseViewController::downLoadCartInfoFromServerForException() { reloadCartFromServer(*this); }

void BaseViewController::reloadCartFromServer(RequestRoad& road, std::function<void(bool)> done)
{
    road.getArrayFromServer(
        kCartModule, kDetailOperation, std::string("GET"), { { "userId", LoginConfig::Instance().userID() } }, "goods",
        [done](RecordList records) {
            ShopCartModel::List lines(records.size());
            std::transform(records.begin(), records.end(), lines.begin(),
                [](const Record& record) { return BaseModel::fromDictionary<ShopCartModel>(record); });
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
