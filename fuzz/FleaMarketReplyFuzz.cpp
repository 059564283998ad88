// Reads any bytes as a "tradingList" or "tradingDetail" reply: the "trading" elements become list rows and
// detail records, and their picture, phone and title texts go through the rules the pages apply to them. The
// same bytes are read as a "delTrading" reply, which says deleted only with a "result" of 1.
#include "app/RequestRoad.h"
#include "neighbourhood/flea/FleaCommodityDetailModel.h"
#include "neighbourhood/flea/FleaCommodityListModel.h"
#include "neighbourhood/flea/FleaMarketText.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (auto& record : RequestRoad::getArrayFromXML(text, "trading")) {
        FleaCommodityListModel row;
        row.initWithDictionary(record);
        FleaCommodityDetailModel detail;
        detail.initWithDictionary(record);
        auto picture = row.picture.value_or("");
        // Only web addresses reach the image loader, and never more entries than the field has.
        for (auto& address : FleaMarketText::pictureAddresses(picture)) {
            if (!address.starts_with("http://") && !address.starts_with("https://"))
                std::abort();
        }
        if (FleaMarketText::pictureEntries(picture).size() > picture.size())
            std::abort();
        auto dial = FleaMarketText::telURL(detail.phone.value_or(""));
        if (!dial.empty() && dial.find_first_of("\r\n;&/?", 6) != std::string::npos)
            std::abort();
        auto title = detail.title.value_or("");
        auto cut = FleaMarketText::cutToUtf16Units(title, 10);
        if (FleaMarketText::utf16Length(cut) > 10 || title.compare(0, cut.size(), cut) != 0)
            std::abort();
    }
    auto deleted = MyFleaMarketViewController::deletionOf(text);
    if (deleted && text.find("result") == std::string::npos && text.find("\\u") == std::string::npos)
        std::abort();
    if (deleted.value_or(false) && text.find('1') == std::string::npos)
        std::abort();
    return 0;
}
