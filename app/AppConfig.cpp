#include "app/AppConfig.h"

#include "platform/foundation/Settings.h"

namespace {

const char* const kDefaultOperator = "http://127.0.0.1:8090/";

std::string withSlash(std::string base)
{
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    return base;
}

std::string base(const char* key, const std::string& pathBelowOperator)
{
    auto& settings = foundation::Settings::shared();
    if (auto value = settings.get(key))
        return withSlash(*value);
    auto root = settings.get("operator_base", kDefaultOperator);
    return withSlash(withSlash(root) + pathBelowOperator);
}

}

namespace AppConfig {

std::string webAppBase() { return base("app_server_base", "kvtapp/"); }
std::string fileServerBase() { return base("file_server_base", "files/"); }
std::string fileUploadBase() { return base("file_upload_base", "filemanager/"); }
std::string smsGatewayRoot1() { return base("sms_gateway_root_1", ""); }
std::string smsGatewayRoot2() { return base("sms_gateway_root_2", "sms2/"); }
std::string doorServiceBase() { return base("door_service_base", ""); }
std::string marketServiceBase() { return base("market_service_base", ""); }
std::string smsAccount() { return foundation::Settings::shared().get("sms_account", ""); }
std::string smsPassword() { return foundation::Settings::shared().get("sms_password", ""); }

std::string crashReportAppId() { return foundation::Settings::shared().get("crash_report_app_id", "000000000"); }
std::string pushAppKey() { return foundation::Settings::shared().get("push_app_key", std::string(24, '0')); }
std::string weChatAppId() { return foundation::Settings::shared().get("wechat_app_id", "wx" + std::string(16, '0')); }
std::string weChatAppSecret() { return foundation::Settings::shared().get("wechat_app_secret", std::string(32, '0')); }

void useOperatorAt(const std::string& baseURL) { foundation::Settings::shared().set("operator_base", baseURL); }

}
