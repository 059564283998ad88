// Reads any bytes as the account replies: the signed-in user of a sign-in, the owner's profile, the custom
// properties, cities, favourites, projects and points rules.
#include "ReplyRecords.h"
#include "account/profile/CustomPropertyModel.h"
#include "account/profile/DistinctModel.h"
#include "account/Favorite.h"
#include "account/pickers/NeighBorHoodModel.h"
#include "account/profile/PersonalInfo.h"
#include "account/profile/integralRulesModel.h"
#include "app/UserModel.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Sets a sink that does nothing with each message, so what the models log about malformed replies
// does not fill the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are taken whole, zero bytes included, as one reply that every record reader below
    // reads again.
    std::string reply(reinterpret_cast<const char*>(data), size);
    // Each element name picks its own records from the same reply, so one input may reach several
    // models.
    for (auto& record : fuzz::recordsOf(reply, "list")) {
        auto user = BaseModel::fromDictionary<UserModel>(record);
        fuzz::expectField(record, "userId", user->userId());
        fuzz::expectField(record, "userName", user->userName());
        // A reply never signs the user in by itself.
        if (user->isLogin() || user->loginType() != 0 || user->userIcon())
            std::abort();
    }
    for (auto& record : fuzz::recordsOf(reply, "ownerInfo"))
        fuzz::expectField(record, "ownerName", BaseModel::fromDictionary<PersonalInfo>(record)->ownerName());
    // Records under "result" are read twice, as a custom property and as a favourite, and each is
    // checked on its own field.
    for (auto& record : fuzz::recordsOf(reply, "result")) {
        fuzz::expectField(
            record, "propertyName", BaseModel::fromDictionary<CustomPropertyModel>(record)->propertyName());
        fuzz::expectField(record, "goodsId", BaseModel::fromDictionary<Favorite>(record)->goodsId());
    }
    for (auto& record : fuzz::recordsOf(reply, "city"))
        fuzz::expectField(record, "cityId", BaseModel::fromDictionary<DistinctModel>(record)->cityId());
    for (auto& record : fuzz::recordsOf(reply, "project"))
        fuzz::expectField(record, "projectId", BaseModel::fromDictionary<NeighBorHoodModel>(record)->projectId());
    for (auto& record : fuzz::recordsOf(reply, "integralRules"))
        fuzz::expectField(record, "irId", BaseModel::fromDictionary<integralRulesModel>(record)->irId());
    // Returning 0 keeps the input in the corpus; only a broken expectation aborts.
    return 0;
}
