#include "home/bills/PaymentHistoryModel.h"

void PaymentHistoryModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    payMentAmount = valueFor(record, "payMentAmount");
    payMentDate = valueFor(record, "payMentDate");
    paymentTypeName = valueFor(record, "paymentType");
    state = valueFor(record, "state");
}
