#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The app's configuration: server bases, application keys and gateway accounts. Each value comes from
// foundation::Settings under the key in brackets, with a default that points at the local stand-in operator
// where there is one; [operator_base] defaults to "http://127.0.0.1:8090/".
// No account, password or key is compiled in.
namespace AppConfig {

std::string webAppBase(); // [app_server_base], else [operator_base] + "kvtapp/", always ends with "/"
std::string fileServerBase(); // [file_server_base], else [operator_base] + "files/", always ends with "/"
std::string fileUploadBase(); // [file_upload_base], else [operator_base] + "filemanager/"
std::string smsGatewayRoot1(); // [sms_gateway_root_1], else [operator_base]
std::string smsGatewayRoot2(); // [sms_gateway_root_2], else [operator_base] + "sms2/"
std::string doorServiceBase(); // [door_service_base], else [operator_base]
std::string marketServiceBase(); // [market_service_base], else [operator_base]
// The parcel QR-image server, which serves the pickup codes' pictures by their path below it.
std::string parcelQrBase(); // [parcel_qr_base], else [operator_base] + "pmw/"
// The outside public parcel-query page's folder, before "index_all.html".
std::string parcelQueryBase(); // [parcel_query_base], else [operator_base] + "parcelquery/"
std::string smsAccount(); // [sms_account] empty unless set
std::string smsPassword(); // [sms_password] empty unless set

// Application ids and keys of the outside kits. The defaults are placeholders of the right shape that no
// service knows; a deployment sets its own. The WeChat secret is handed only to the social kit, never logged.
std::string crashReportAppId(); // [crash_report_app_id], else nine zeros
std::string pushAppKey(); // [push_app_key] (also the statistics and share key), else 24 zeros
std::string weChatAppId(); // [wechat_app_id], else "wx" and 16 zeros; it is also the app's URL scheme for WeChat
std::string weChatAppSecret(); // [wechat_app_secret], else 32 zeros

// Values of the door protocol that the estates' door controllers share with the app; a deployment sets its
// controllers' own. Neither is ever logged.
uint8_t doorScrambleByte(); // [door_scramble_byte], 0 to 255 in decimal or "0x" hexadecimal, else 0x5A
std::string doorQrKeyPrefix(); // [door_qr_key_prefix], else "wmbk"
// The "api-key" header of the door-key service's open log; never logged.
std::string doorLogApiKey(); // [door_log_api_key], else "QRV_MTX"

// The fixed test account of the demo, which signs in without an SMS gateway; a deployment sets both empty,
// and an empty phone turns the account off.
std::string testAccountPhone(); // [test_account_phone], else "15802469357"
std::string testAccountCode(); // [test_account_code], else "240917"

// The merchant's payment accounts. None has a default: an empty one stops a payment before it starts. The keys
// are Base64 bodies of PEM keys (line breaks allowed); they and the API key are never logged. A settings
// file holding them is kept readable by its owner only.
std::string alipayPartner(); // [alipay_partner], 16 digits
std::string alipaySeller(); // [alipay_seller], the seller account's e-mail address
std::string alipayPrivateKey(); // [alipay_private_key], the merchant's PKCS#8 RSA private key
std::string alipayPublicKey(); // [alipay_public_key], Alipay's RSA public key (subject public key info)
std::string alipayShowUrl(); // [alipay_show_url], else "m.alipay.com"
std::string weChatPayMchId(); // [wechat_pay_mch_id], 10 digits
std::string weChatPayApiKey(); // [wechat_pay_api_key], 32 lower-case letters and digits
std::string weChatPayApiBase(); // [wechat_pay_api_base] ending with "/"; empty when unset (no WeChat Pay then)
std::string weChatPayBody(); // [wechat_pay_body], the company name sent as the order's "body"

// The largest reply body, in bytes, that a page's request takes; a longer one fails the request. Pictures
// have their own cap in the image loader.
size_t replyBodyLimit(); // [reply_body_limit], a positive number of bytes, else 4 MiB

// Points every base at one stand-in operator ("http://127.0.0.1:<port>/"); for tests and the demo.
void useOperatorAt(const std::string& baseURL);

}
