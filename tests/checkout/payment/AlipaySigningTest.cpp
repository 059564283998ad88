#include "checkout/payment/AlipayResult.h"
#include "checkout/payment/Base64.h"
#include "checkout/payment/Order.h"
#include "checkout/payment/RSADataSigner.h"
#include "checkout/payment/RSADataVerifier.h"
#include "checkout/payment/TradeNumber.h"
#include "platform/net/Http.h"
#include "tests/app/AppTestSupport.h"
#include "tests/checkout/TestKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using paytest::TestKeyPair;

TEST(AlipayOrder, WritesPresentFieldsInTheirOrderEmptyOnesEmptyAndLeavesAbsentOnesOut)
{
    Order two;
    two.amount = "0.01";
    two.partner = "2088";
    EXPECT_EQ(two.description(), "partner=\"2088\"&total_fee=\"0.01\"");

    Order emptyTrade;
    emptyTrade.tradeNO = "";
    emptyTrade.showUrl = "m.alipay.com";
    EXPECT_EQ(emptyTrade.description(), "out_trade_no=\"\"&show_url=\"m.alipay.com\"");

    Order none;
    EXPECT_EQ(none.description(), "");

    Order all;
    all.partner = "p", all.seller = "s", all.tradeNO = "t", all.productName = "n", all.productDescription = "d";
    all.amount = "a", all.notifyURL = "u", all.service = "v", all.paymentType = "1", all.inputCharset = "utf-8";
    all.itBPay = "30m", all.showUrl = "h", all.rsaDate = "r", all.appID = "i";
    EXPECT_EQ(all.description(),
        "partner=\"p\"&seller_id=\"s\"&out_trade_no=\"t\"&subject=\"n\"&body=\"d\"&total_fee=\"a\"&notify_url=\"u\"&"
        "service=\"v\"&payment_type=\"1\"&_input_charset=\"utf-8\"&it_b_pay=\"30m\"&show_url=\"h\"&sign_date=\"r\"&"
        "app_id=\"i\"");
}

TEST(AlipayKeyForms, PemBodiesBreakAtTheirOwnWidthsWhateverTheKeysLineBreaks)
{
    std::string key(100, 'A');
    auto pem = RSADataSigner::formatPrivateKey(key);
    EXPECT_EQ(pem, "-----BEGIN PRIVATE KEY-----\n" + std::string(79, 'A') + "\n" + std::string(21, 'A')
            + "\n-----END PRIVATE KEY-----");
    EXPECT_EQ(RSADataSigner::formatPrivateKey(std::string(50, 'A') + "\r\n" + std::string(50, 'A') + "\n"), pem);
    EXPECT_EQ(RSADataSigner::formatPrivateKey(std::string(158, 'B')),
        "-----BEGIN PRIVATE KEY-----\n" + std::string(79, 'B') + "\n" + std::string(79, 'B')
            + "\n\n-----END PRIVATE KEY-----")
        << "a body of a multiple of 79 ends with an empty line";
    EXPECT_EQ(RSADataVerifier::formatPublicKey(std::string(80, 'C')),
        "-----BEGIN PUBLIC KEY-----\n" + std::string(76, 'C') + "\nCCCC\n-----END PUBLIC KEY-----\n");
}

TEST(AlipayKeyForms, UrlEncodingEscapesEverythingButUnreservedCharacters)
{
    struct Case {
        std::string text, escaped;
    };
    for (auto& c : std::vector<Case> {
             { "ab+/=", "ab%2B%2F%3D" },
             { "!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D" },
             { "a-b.c_d~e", "a-b.c_d~e" },
             { "空 \"", "%E7%A9%BA%20%22" },
         })
        EXPECT_EQ(RSADataSigner::urlEncodedString(c.text), c.escaped) << c.text;
}

// The signature is as long as the key: keys above 2048 bits once overflowed a fixed buffer.
TEST(AlipaySigner, SignsWithKeysOfEverySizeAndTheVerifierAcceptsOnlyTheSignedText)
{
    const std::string text = "partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"25.50\"&body=\"栖邻汇\"";
    for (unsigned bits : { 1024u, 2048u, 3072u, 4096u }) {
        SCOPED_TRACE(bits);
        auto& keys = TestKeyPair::shared(bits);
        auto signature = RSASignerWithPrivateKey(keys.privateKey)->signString(text);
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->find_first_of("+/="), std::string::npos) << "escaped for the order text";
        auto base64 = net::percentDecode(*signature, false);
        EXPECT_EQ(DecodeBase64Text(base64).size(), bits / 8);

        RSADataVerifier verifier(keys.publicKey);
        EXPECT_TRUE(verifier.verifyString(text, base64));
        EXPECT_FALSE(verifier.verifyString(text + " ", base64));
        EXPECT_FALSE(RSADataVerifier(TestKeyPair::shared(bits, 1).publicKey).verifyString(text, base64));
    }
}

TEST(AlipaySigner, SignsTheTextUpToItsFirstNul)
{
    auto& keys = TestKeyPair::shared();
    auto signature = RSADataSigner(keys.privateKey).signString(std::string("abc\0def", 7));
    ASSERT_TRUE(signature);
    EXPECT_TRUE(RSADataVerifier(keys.publicKey).verifyString("abc", net::percentDecode(*signature, false)));
}

TEST(AlipaySigner, AnUnreadableKeyGivesNoSignatureAndSaysSo)
{
    for (const std::string& key : std::vector<std::string> { "", "bm90IGEga2V5", TestKeyPair::shared().publicKey }) {
        apptest::LogCapture log;
        EXPECT_FALSE(RSADataSigner(key).signString("partner=\"2088\""));
        EXPECT_TRUE(log.contains("rsa_private read error : private key is NULL")) << key;
    }
}

TEST(AlipayVerifier, RefusesWhatIsNotASignatureOrKey)
{
    auto& keys = TestKeyPair::shared();
    RSADataVerifier verifier(keys.publicKey);
    for (std::string signature : { "", "====", "not base64!", "QUJD" })
        EXPECT_FALSE(verifier.verifyString("abc", signature)) << signature;
    auto good = net::percentDecode(*RSADataSigner(keys.privateKey).signString("abc"), false);
    EXPECT_FALSE(RSADataVerifier("").verifyString("abc", good));
    EXPECT_FALSE(RSADataVerifier(keys.privateKey).verifyString("abc", good));
}

TEST(AlipayBase64, DecodeStringChecksTheWholeTextFirst)
{
    struct Case {
        std::string text, bytes;
    };
    for (auto& c : std::vector<Case> {
             { "TWFu", "Man" },
             { "TWE=", "Ma" },
             { "TQ==", "M" },
             { "TW\r\nFu", "Man" },
             { "TW\nFu\n", "Man" },
             { "", "" },
             { "TQ===", "" },
             { "TQ=a", "" },
             { "TW\rFu", "" },
             { "TW\xC3\xA9u", "" },
             { "TW-u", "" },
         })
        EXPECT_EQ(Base64::decodeString(c.text), c.bytes) << c.text;

    size_t needed { 0 };
    EXPECT_EQ(Base64::decode("TWFu", nullptr, 0, needed), Base64::BufferTooSmall);
    EXPECT_EQ(needed, 3u);
    EXPECT_EQ(Base64::decode("TQ=a", nullptr, 0, needed), Base64::InvalidText);
}

TEST(AlipayBase64, BlockEncoderAndDecoderRoundTrip)
{
    for (std::string bytes : { std::string("M"), std::string("Ma"), std::string("Man"), std::string("\0\xFF\x10", 3) }) {
        EXPECT_EQ(DecodeBase64Text(EncodeBase64Text(bytes)), bytes);
        EXPECT_EQ(Base64::decodeString(EncodeBase64Text(bytes)), bytes);
    }
    EXPECT_EQ(EncodeBase64Text("Ma"), "TWE=");
    EXPECT_EQ(DecodeBase64Text("abc"), "") << "not a whole number of groups";
}

class AlipayResultTest : public ::testing::Test {
protected:
    // A result as Alipay sends it: the order's fields, success, then Alipay's signature.
    static std::string signedResult(const std::string& fields, const TestKeyPair& alipay = TestKeyPair::shared())
    {
        auto signature = RSADataSigner(alipay.privateKey).signString(fields);
        return fields + "&sign_type=\"RSA\"&sign=\"" + net::percentDecode(*signature, false) + "\"";
    }
    static constexpr const char* kFields
        = "partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"25.50\"&success=\"true\"";
};

TEST_F(AlipayResultTest, SuccessFlagIsTheLastSuccessPiece)
{
    struct Case {
        std::string result, flag;
    };
    for (auto& c : std::vector<Case> {
             { "a=\"1\"&success=\"true\"", "true" },
             { "success=\"false\"", "false" },
             { "a=\"1\"", "fail" },
             { "", "fail" },
             { "success=\"true\"&success=\"false\"", "false" },
             { "success", "" },
         })
        EXPECT_EQ(AlipayResult::successFlag(c.result), c.flag) << c.result;
}

TEST_F(AlipayResultTest, PaidOnlyWithAlipaysSignatureForThisOrderAndAmount)
{
    auto& alipay = TestKeyPair::shared();
    auto good = signedResult(kFields);
    struct Case {
        const char* name;
        std::string status, result, tradeNo, fee;
        bool paid;
    };
    std::string tampered = good;
    tampered.replace(tampered.find("25.50"), 5, "0.01");
    for (auto& c : std::vector<Case> {
             { "signed, this order", "9000", good, "T1", "25.50", true },
             { "another order", "9000", good, "T2", "25.50", false },
             { "another amount", "9000", good, "T1", "2550", false },
             { "amount changed after signing", "9000", tampered, "T1", "0.01", false },
             { "signed by someone else", "9000", signedResult(kFields, TestKeyPair::shared(2048, 1)), "T1", "25.50",
                 false },
             { "unsigned", "9000", kFields, "T1", "25.50", false },
             { "cancelled", "6001", good, "T1", "25.50", false },
             { "failed", "4000", good, "T1", "25.50", false },
             { "success false", "9000",
                 signedResult("partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"25.50\"&success=\"false\""), "T1",
                 "25.50", false },
             { "no success entry", "9000", signedResult("out_trade_no=\"T1\"&total_fee=\"25.50\""), "T1", "25.50",
                 false },
             { "fee given twice", "9000", signedResult(std::string(kFields) + "&total_fee=\"0.01\""), "T1", "25.50",
                 false },
         }) {
        RSADataVerifier verifier(alipay.publicKey);
        EXPECT_EQ(AlipayResult::isPaid(c.status, c.result, c.tradeNo, c.fee, verifier), c.paid) << c.name;
    }
}

TEST(TradeNumbers, AreFifteenDigitsOrCapitalsAndDifferWithinOneSecond)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto number = TradeNumber::generate();
        ASSERT_EQ(number.size(), 15u);
        EXPECT_EQ(number.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_NE(TradeNumber::nonce(), TradeNumber::nonce());
}

}
