#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The estate's parcel service.
//
// "rest/expressManageInfo/getExpressOrderListByOwnerId" answers one page of a resident's parcels of one list
// ("type" "0" parcels to receive, "1" parcels sent) as "express" elements, in the store's order; "pageNum"
// from 1 and "perSize" (default 10, at most 100); a resident the store does not know, a list other than "0"
// or "1", or a page number or size that is not a positive whole number gives an empty page.
// "rest/expressManageInfo/getExpressOrderTrackInfoByExpressId" answers the tracking steps of one parcel
// ("express" elements with "trackDesc" and "submitDate" or "updateTime"); an unknown id has none.
// The parcel QR-image server answers "pmw/<qrcode>" with a PNG of a QR code holding the pickup code, for
// every pickup code in the store. The outside parcel-query page "parcelquery/index_all.html" answers a small
// page naming the waybill number it was asked for ("postid").
class ParcelService : public ServiceModule {
public:
    using Fields = std::map<std::string, std::string>;
    struct Parcel {
        std::string owner; // the resident's user id
        std::string type; // the list: "0" or "1"
        Fields fields; // expressId, stateId, expressName, expressNo, qrcode, createDate (those present)
        std::vector<Fields> track;
    };

    static constexpr const char* kListPath = "kvtapp/rest/expressManageInfo/getExpressOrderListByOwnerId";
    static constexpr const char* kTrackPath = "kvtapp/rest/expressManageInfo/getExpressOrderTrackInfoByExpressId";
    static constexpr const char* kQrPrefix = "pmw/";
    static constexpr const char* kQueryPagePath = "parcelquery/index_all.html";
    static constexpr int kDefaultPageSize { 10 };
    static constexpr int kMaxPageSize { 100 };

    explicit ParcelService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Replaces every parcel; for tests. Pickup codes not served yet are served from now on.
    void setParcels(std::vector<Parcel> parcels);
    std::vector<Parcel> parcels() const;

    Reply listPage(const RecordedRequest& request) const;
    Reply trackSteps(const RecordedRequest& request) const;
    Reply queryPage(const RecordedRequest& request) const;
    // The PNG of a pickup code; none for a code the store does not hold.
    std::optional<Reply> pickupPicture(const std::string& code) const;

    // A black-on-white QR code of the text as PNG bytes; empty when the text does not fit.
    static std::string qrPng(const std::string& text);

private:
    void seed(const std::filesystem::path& dataDir);
    void servePickupCodes();

    mutable std::mutex m_mutex;
    std::vector<Parcel> m_parcels;
    StandInServer* m_server { nullptr };
    std::set<std::string> m_served;
};

}
