/*
 * Reads one goods comment from a reply record. Each field stays absent when its key is missing.
 */
#include "mall/detail/GoodsComment.h"

void GoodsComment::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    userPic = valueFor(record, "userPic");
    userName = valueFor(record, "userName");
    grade = valueFor(record, "grade");
    goodsPrice = valueFor(record, "goodsPrice");
    date = valueFor(record, "date");
    desc = valueFor(record, "desc");
    goodsPic = valueFor(record, "goodsPic");
}
