#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class Books;
struct RecordedRequest;
struct Reply;

// The property bills of "rest/chargeRecordInfo", seeded from seed/bills.xml.
//
// "buildingList" gives the houses of an owner's account name ("building"); "paymentList" a house's summary
// ("payment": "prepaidAmount" and "unpaidAmount", the sum of its unpaid lines); "billCateLogList" its bill
// lines ("billCateLog"), all for "billType" "1" and the unpaid ones for "0"; "billList" the lines of one
// month ("bill", "date" "yyyy-MM"); "paymentRecordList" its payment records ("paymentRecord", each with the pay
// serial number it was registered under as "paySerNo", so that a payment can find its own record), newest
// first, only for the owner's phone, then what the wallet took under the house's serial numbers and paid nothing
// with (Books::owedBack; not another resident's payment), as "线上缴费（已原路退回）" in state "4"
// ("线上缴费（正在原路退回）" while the ledger has had no room for its refund). "uploadPaymentRecord" keeps a payment
// record and answers "1": confirmed (state "2") when the operator's books settle it with the wallet's payment of its
// serial number, of its owner and of its amount (see Books.h), else not yet confirmed (state "1") until the wallet's
// notice of that trade arrives and settles it. A record is the money of its house once confirmed: it pays the house's
// unpaid lines it covers, the oldest month first and each line whole (it stops at the first line it cannot pay in
// full), and what is left goes to the house's prepaid balance ("prepaidAmount"); a prepayment, when nothing is owed,
// goes there whole. A line is paid once, by this road or by the web pages' (`payUnpaid`). It answers "0" for an unknown
// house, an "ownerId" that does not own it, an amount that is not a number with two decimals from 0.10 to
// 9999999999999.99 (the most the app lets a resident pay), a payment type other than "409", a missing date, or a pay
// serial number that is missing or another resident's trade. A record sent again exactly as it was kept (the app does
// so once the wallet paid) answers "1", keeps no second record and is confirmed then if the books settle it; any other
// record under a serial number already used answers "0".
class ChargeRecordService : public ServiceModule {
public:
    static constexpr const char* kUnconfirmed = "1";
    static constexpr const char* kConfirmed = "2";
    // The state of a payment listed as refunded: the wallet took it under the house's serial number and it paid
    // nothing.
    static constexpr const char* kRefunded = "4";

    struct Bill {
        std::string receivableId, fiName, billDate, receivable, settlementStatus, billType;
    };
    struct Payment {
        std::string buildingId, payMentAmount, ownerId, payMentDate, paymentType, paySerNo, state;
    };
    struct Building {
        std::string ownerId, userId, ownerPhone, buildingId, address, houseId, location, buildAddress, isDefault,
            authType, prepaidAmount;
        std::vector<Bill> bills;
    };

    static constexpr const char* kBuildingListPath = "kvtapp/rest/chargeRecordInfo/buildingList";
    static constexpr const char* kPaymentListPath = "kvtapp/rest/chargeRecordInfo/paymentList";
    static constexpr const char* kBillCateLogListPath = "kvtapp/rest/chargeRecordInfo/billCateLogList";
    static constexpr const char* kUploadPaymentRecordPath = "kvtapp/rest/chargeRecordInfo/uploadPaymentRecord";
    static constexpr const char* kPaymentRecordListPath = "kvtapp/rest/chargeRecordInfo/paymentRecordList";
    static constexpr const char* kBillListPath = "kvtapp/rest/chargeRecordInfo/billList";

    explicit ChargeRecordService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Every payment record kept, seeded ones first, in the order they came.
    std::vector<Payment> payments() const;
    std::optional<Building> building(const std::string& buildingId) const;
    // The houses of a user id in the charge system, the default one first.
    std::vector<Building> buildingsOfUser(const std::string& userId) const;
    // The user pays every unpaid line of their house at once, as the payment web pages do, with the wallet's
    // payment of the serial number: the lines become paid and a settled payment record of their sum is kept
    // under the serial number, only when the operator's books settle that payment for the user at dueCents,
    // which must be what the lines still owe. None, and nothing paid, when the house is not the user's,
    // nothing is unpaid, the lines owe another sum, the serial number was used already, or the books show no
    // unused payment of the serial number by the user of that amount.
    std::optional<Payment> payUnpaid(const std::string& userId, const std::string& buildingId,
        const std::string& paySerNo, const std::string& date, long long dueCents);
    // The operator's books, which confirm the records the wallet paid.
    void setBooks(Books& books);
    // Another road's bill order of a house under a serial number (the web pages'), opened at the date: what the
    // wallet took under it and paid nothing with is listed with the house's records.
    void noteOrder(const std::string& serial, const std::string& buildingId, const std::string& date);
    // A fixed answer to every uploadPaymentRecord (none: the module decides).
    void setUploadAnswer(std::optional<std::string> answer);

    Reply buildingList(const RecordedRequest& request) const;
    Reply paymentList(const RecordedRequest& request) const;
    Reply billCateLogList(const RecordedRequest& request) const;
    Reply uploadPaymentRecord(const RecordedRequest& request);
    Reply paymentRecordList(const RecordedRequest& request) const;
    Reply billList(const RecordedRequest& request) const;

    // The cents of a text "digits.dd" with at most 13 whole digits; none for any other text.
    static std::optional<long long> centsOfTwoDecimals(const std::string& text);
    // Cents as "digits.dd".
    static std::string yuanText(long long cents);

private:
    void seed(const std::filesystem::path& dataDir);
    const Building* find(const std::string& buildingId) const;
    // Confirms the record when the books settle it with the wallet's payment. Called with the lock held.
    void confirm(Payment& payment);

    mutable std::mutex m_mutex;
    std::vector<Building> m_buildings;
    std::vector<Payment> m_payments;
    std::optional<std::string> m_uploadAnswer;
    struct NotedOrder {
        std::string buildingId, date;
    };
    std::map<std::string, NotedOrder> m_notedOrders; // by serial number
    Books* m_books { nullptr };
};

}
