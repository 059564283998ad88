/*
 * Fills the user from a record: first the base fields, then each text field from the key of the
 * same name. It then resets the sign-in state and the avatar, which no record key supplies.
 */
#include "app/UserModel.h"

void UserModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_userName = valueFor(record, "userName");
    m_propertyName = valueFor(record, "propertyName");
    m_propertyId = valueFor(record, "propertyId");
    m_userAccount = valueFor(record, "userAccount");
    m_userId = valueFor(record, "userId");
    m_passWord = valueFor(record, "passWord");
    m_openfireAccount = valueFor(record, "openfireAccount");
    m_sex = valueFor(record, "sex");
    m_area = valueFor(record, "area");
    m_ownerPhone = valueFor(record, "ownerPhone");
    m_membersLevel = valueFor(record, "membersLevel");
    m_currentIntegral = valueFor(record, "currentIntegral");
    m_filePath = valueFor(record, "filePath");
    m_ownerCall = valueFor(record, "ownerCall");
    // These reset to the same values as the field defaults, so a model filled again keeps nothing
    // from earlier setters.
    m_isLogin = false;
    m_loginType = 0;
    m_userIcon.reset();
}
