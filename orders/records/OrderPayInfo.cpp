/*
 * Fills an order's payment fields from a server record; "money" and "couponsMoney" are the same
 * keys the goods part reads.
 */
#include "orders/records/OrderPayInfo.h"

void OrderPayInfo::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    ifPay = valueFor(record, "ifPay");
    payment = valueFor(record, "payment");
    money = valueFor(record, "money");
    asState = valueFor(record, "asState");
    couponsId = valueFor(record, "couponsId");
    couponsMoney = valueFor(record, "couponsMoney");
    cpType = valueFor(record, "cpType");
}
