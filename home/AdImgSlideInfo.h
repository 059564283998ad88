#pragma once

#include "app/BaseModel.h"

#include <string>

// One banner slide as the app server sends it ("slide" elements of the banner operations). Absent entries
// read as empty text.
class AdImgSlideInfo : public BaseModel {
public:
    AdImgSlideInfo() = default;
    explicit AdImgSlideInfo(const Record& item) { AdImgSlideInfo::initWithDictionary(item); }

    void initWithDictionary(const Record&) override;

    // A path on the file server, or a full address on it.
    std::string picPath;
    // The target's id: goods, group-buy or notice, by kind.
    std::string gmId;
    // The kind as decimal text: "3" flash sales, "4" group-buy, "7" goods, "8" notice, "9" web page.
    std::string relatetype;
    // The web page of a kind "9" slide and its title.
    std::string url;
    std::string title;
};
