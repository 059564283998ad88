#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace web {

// The page's script context as the app sees it: native functions that the page may call by name, and the
// page's functions that the app calls. A test plays the page with callFromPage. The functions stay
// installed across page loads of the web view. Used on the main thread only.
class ScriptBridge {
public:
    using Arguments = std::vector<nlohmann::json>;
    using Function = std::function<nlohmann::json(const Arguments&)>;

    struct PageCall {
        std::string name;
        Arguments arguments;
        bool operator==(const PageCall&) const = default;
    };

    void setFunction(const std::string& name, Function function);
    void removeFunction(const std::string& name);
    bool hasFunction(const std::string& name) const { return m_functions.count(name) > 0; }
    bool hasFunctions() const { return !m_functions.empty(); }

    // The page calls a native function. No answer (the page's undefined) when none has that name, or
    // when the function threw: a page's bad arguments never bring the app down.
    std::optional<nlohmann::json> callFromPage(const std::string& name, const Arguments& arguments);

    // The app calls a function of the page; recorded, and the page's answer is not known here.
    void callPageFunction(const std::string& name, const Arguments& arguments);
    const std::vector<PageCall>& pageCalls() const { return m_pageCalls; }

private:
    std::map<std::string, Function> m_functions;
    std::vector<PageCall> m_pageCalls;
};

}
