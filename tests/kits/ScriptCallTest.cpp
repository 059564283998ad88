#include "platform/web/ScriptCall.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using web::ScriptCall;

TEST(ScriptCall, ReadsACallWithLiteralArgumentsAndNothingElse)
{
    struct Case {
        std::string text;
        std::optional<std::string> name;
        web::ScriptBridge::Arguments arguments;
    };
    const Case cases[] = {
        { "clickOnIOSForOrderInfo('17','S1',25.50)", "clickOnIOSForOrderInfo", { "17", "S1", 25.5 } },
        { "  pay ( \"a\\\"b\" , -3 , true , false , null ) ; ", "pay", { "a\"b", -3, true, false, nullptr } },
        { "window.pay()", "pay", {} },
        { "pay('多字节')", "pay", { "多字节" } },
        { "pay(1,)", std::nullopt, {} },
        { "pay(1", std::nullopt, {} },
        { "pay('open", std::nullopt, {} },
        { "pay(x)", std::nullopt, {} },
        { "pay(1+1)", std::nullopt, {} },
        { "pay(f())", std::nullopt, {} },
        { "pay(1); steal()", std::nullopt, {} },
        { "a.b.pay(1)", std::nullopt, {} },
        { "1pay()", std::nullopt, {} },
        { "", std::nullopt, {} },
        { "pay(truely)", std::nullopt, {} },
        { "pay('\xff')", std::nullopt, {} },
        { "pay(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", std::nullopt, {} },
    };
    for (auto& c : cases) {
        auto call = ScriptCall::parse(c.text);
        ASSERT_EQ(call.has_value(), c.name.has_value()) << c.text;
        if (!call)
            continue;
        EXPECT_EQ(call->name, *c.name) << c.text;
        EXPECT_EQ(call->arguments, c.arguments) << c.text;
    }
}

TEST(ScriptCall, AnAddressCallsOnlyWithTheScriptSchemeAndItsEscapesDecoded)
{
    auto call = ScriptCall::fromURL("JavaScript:pay(%2717%27,%2025.5)");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "pay");
    EXPECT_EQ(call->arguments, (web::ScriptBridge::Arguments { "17", 25.5 }));
    EXPECT_FALSE(ScriptCall::fromURL("http://x/pay(1)"));
    EXPECT_FALSE(ScriptCall::fromURL("javascript"));
}
