/*
 * Fills a phone-book entry from a server record and derives what its row dials and shows. The
 * number rule comes from the home page's seller cells, so both places dial the same way.
 */
#include "home/butler/ConnectMode.h"

#include "home/tab/EasyLiveCollectionViewCell.h"

void ConnectMode::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    callId = valueFor(record, "callId");
    address = valueFor(record, "name");
    telNo = valueFor(record, "phone");
    detailAddress = valueFor(record, "detailAddress");
}

std::optional<std::string> ConnectMode::dialURL(const std::string& telNo)
{
    // The same rule as the nearby sellers' phones on the home page.
    return EasyLiveCollectionViewCell::telURL(telNo);
}

std::string ConnectMode::shownAddress(const std::optional<std::string>& detailAddress)
{
    // A missing address shows nothing, while an empty one shows the placeholder: "" gives "暂无地址",
    // and "3栋" stays "3栋".
    if (!detailAddress)
        return {};
    return detailAddress->empty() ? "暂无地址" : *detailAddress;
}
