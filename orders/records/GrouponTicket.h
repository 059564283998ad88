#pragma once

#include "app/BaseModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One ticket of a group-buy order, read from one object of the order's tickets text.
class ticketModel : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    // "未使用", "已使用", "已过期", "退款中", "已退款" for the states "0" to "4"; empty for any other value.
    static std::string statusName(const std::optional<std::string>& ticketStatus);

    std::optional<std::string> ticketId;
    std::optional<std::string> ticketNo;
    std::optional<std::string> ticketStatus;
    std::optional<std::string> isRefundTicket;
    std::optional<std::string> refundState;
    // Picked by the resident for a refund; never filled from the text.
    bool isSelected { false };
};

// A group-buy order as the app server returns it, with the tickets it bought. The server packs the tickets
// into the text field "gbTickets", which the record reads into ticketsList whenever it is built.
class GrouponTicket : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    // Replaces ticketsList with new tickets read from gbTickets; none when the text is absent.
    void paraseTickets();

    // The objects of a tickets text, each as its key-to-text pairs, in order. Proper JSON (an array of
    // objects) is read as JSON; anything else by the server's loose form, whose keys and values may go
    // without quotes ("[{ticketId:7,ticketNo:2001}]"): objects cut at "}", pairs at ",", key and value at ":".
    static RecordList ticketRecords(const std::string& text);

    // "待处理", "处理中", "已完成", "已取消", "待付款", "待发货", "待收货", "待收款" for the states "1" to "8";
    // empty for any other value.
    static std::string orderStatusName(const std::optional<std::string>& orderStatus);

    std::optional<std::string> orderId;
    std::optional<std::string> orderNum;
    std::optional<std::string> userId;
    std::optional<std::string> address;
    std::optional<std::string> linkName;
    std::optional<std::string> linkTel;
    std::optional<std::string> goodsId;
    std::optional<std::string> gbTickets;
    std::optional<std::string> gbTitle;
    std::optional<std::string> totalMoney;
    std::optional<std::string> couponsMoney;
    std::optional<std::string> payMoney;
    std::optional<std::string> needAppointment;
    std::optional<std::string> expDate;
    std::optional<std::string> isRefund;
    std::optional<std::string> quantity;
    std::optional<std::string> createDate;
    std::optional<std::string> orderStatus;
    std::optional<std::string> supportBackAtAll;
    std::optional<std::string> supportBackAtPast;
    std::optional<std::string> quantityRefund;
    std::optional<std::string> sellerId;
    std::vector<std::shared_ptr<ticketModel>> ticketsList;
    std::optional<std::string> gbUrl;
};
