/*
 * Keeps the native functions the page may call in a name-keyed map and records the app's calls
 * into the page in order. callFromPage looks a name up, runs a copy of its function, and turns an
 * absent name or a thrown exception into no answer, logging either case.
 */
#include "platform/web/ScriptBridge.h"

#include "platform/foundation/Log.h"

namespace web {

void ScriptBridge::setFunction(const std::string& name, Function function)
{
    // An empty function counts as removal, so hasFunction never reports a name whose function is
    // empty.
    if (function)
        m_functions[name] = std::move(function);
    else
        m_functions.erase(name);
}

void ScriptBridge::removeFunction(const std::string& name) { m_functions.erase(name); }

std::optional<nlohmann::json> ScriptBridge::callFromPage(const std::string& name, const Arguments& arguments)
{
    auto it = m_functions.find(name);
    if (it == m_functions.end()) {
        foundation::Log::debug("ScriptBridge: the page called " + name + ", which is not installed");
        return std::nullopt;
    }
    // Copied, so that a function may replace itself while it runs.
    auto function = it->second;
    try {
        return function(arguments);
    } catch (const std::exception& error) {
        foundation::Log::warning("ScriptBridge: " + name + " threw: " + error.what());
        return std::nullopt;
    }
}

void ScriptBridge::callPageFunction(const std::string& name, const Arguments& arguments)
{
    m_pageCalls.push_back({ name, arguments });
}

}
