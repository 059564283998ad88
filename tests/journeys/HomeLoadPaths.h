#pragma once

// The paths of the home page's estate loads, as the journeys script them on the stand-in.
namespace homejourney {

inline constexpr const char* kSlidePath = "kvtapp/rest/goodsSlideInfo/slideList";
inline constexpr const char* kWorkSlidePath = "kvtapp/rest/goodsSlideInfo/getSlideListByWork";
inline constexpr const char* kSellerPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";

}
