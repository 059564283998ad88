/*
 * Declares a model for the signed-in user that is filled in two ways. initWithDictionary reads
 * fourteen optional texts from a record by key, while isLogin, loginType and userIcon are left for
 * callers to set. Because initWithDictionary resets those three, callers must set them after it
 * has run.
 */
#pragma once

#include "app/BaseModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The signed-in user. Made from a sign-in reply it carries the avatar in filePath; read back from the
// sign-in record (LoginConfig::getUserInfo) it carries it in userIcon, and isLogin and loginType are filled.
class UserModel : public BaseModel {
public:
    // Reads each text field from the record key that carries its own name, then clears isLogin,
    // loginType and userIcon.
    void initWithDictionary(const Record&) override;

    // The getters return references into the model, which stay valid only until the matching
    // setter replaces the value.
    const std::optional<std::string>& userName() const { return m_userName; }
    // Each setter takes its value by copy and moves it in; passing std::nullopt clears the field.
    void setUserName(std::optional<std::string> value) { m_userName = std::move(value); }
    const std::optional<std::string>& propertyName() const { return m_propertyName; }
    void setPropertyName(std::optional<std::string> value) { m_propertyName = std::move(value); }
    const std::optional<std::string>& propertyId() const { return m_propertyId; }
    void setPropertyId(std::optional<std::string> value) { m_propertyId = std::move(value); }
    const std::optional<std::string>& userAccount() const { return m_userAccount; }
    void setUserAccount(std::optional<std::string> value) { m_userAccount = std::move(value); }
    const std::optional<std::string>& userId() const { return m_userId; }
    void setUserId(std::optional<std::string> value) { m_userId = std::move(value); }
    const std::optional<std::string>& passWord() const { return m_passWord; }
    void setPassWord(std::optional<std::string> value) { m_passWord = std::move(value); }
    const std::optional<std::string>& openfireAccount() const { return m_openfireAccount; }
    void setOpenfireAccount(std::optional<std::string> value) { m_openfireAccount = std::move(value); }
    const std::optional<std::string>& sex() const { return m_sex; }
    void setSex(std::optional<std::string> value) { m_sex = std::move(value); }
    const std::optional<std::string>& area() const { return m_area; }
    void setArea(std::optional<std::string> value) { m_area = std::move(value); }
    const std::optional<std::string>& ownerPhone() const { return m_ownerPhone; }
    void setOwnerPhone(std::optional<std::string> value) { m_ownerPhone = std::move(value); }
    const std::optional<std::string>& membersLevel() const { return m_membersLevel; }
    void setMembersLevel(std::optional<std::string> value) { m_membersLevel = std::move(value); }
    const std::optional<std::string>& currentIntegral() const { return m_currentIntegral; }
    void setCurrentIntegral(std::optional<std::string> value) { m_currentIntegral = std::move(value); }
    // This is the avatar as a record gives it; initWithDictionary fills it, which it never does
    // for userIcon.
    const std::optional<std::string>& filePath() const { return m_filePath; }
    void setFilePath(std::optional<std::string> value) { m_filePath = std::move(value); }
    const std::optional<std::string>& ownerCall() const { return m_ownerCall; }
    void setOwnerCall(std::optional<std::string> value) { m_ownerCall = std::move(value); }

    // This is false after every initWithDictionary, and only setIsLogin makes it true.
    bool isLogin() const { return m_isLogin; }
    void setIsLogin(bool value) { m_isLogin = value; }
    // 0 account and password, 1 WeChat, 2 phone and SMS code.
    int64_t loginType() const { return m_loginType; }
    // Any int64_t is stored as given; initWithDictionary puts it back to 0.
    void setLoginType(int64_t value) { m_loginType = value; }
    // Never read from a record: initWithDictionary clears it, and only setUserIcon fills it.
    const std::optional<std::string>& userIcon() const { return m_userIcon; }
    void setUserIcon(std::optional<std::string> value) { m_userIcon = std::move(value); }

private:
    // The fourteen text fields are optional, so an unset field is told apart from an empty text.
    std::optional<std::string> m_userName;
    std::optional<std::string> m_propertyName;
    std::optional<std::string> m_propertyId;
    std::optional<std::string> m_userAccount;
    std::optional<std::string> m_userId;
    std::optional<std::string> m_passWord;
    std::optional<std::string> m_openfireAccount;
    std::optional<std::string> m_sex;
    std::optional<std::string> m_area;
    std::optional<std::string> m_ownerPhone;
    std::optional<std::string> m_membersLevel;
    std::optional<std::string> m_currentIntegral;
    std::optional<std::string> m_filePath;
    std::optional<std::string> m_ownerCall;
    // These defaults match what initWithDictionary resets the fields to, so a model that was never
    // filled reads the same as a freshly filled one.
    bool m_isLogin { false };
    int64_t m_loginType { 0 };
    std::optional<std::string> m_userIcon;
};
