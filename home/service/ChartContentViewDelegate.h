#pragma once

#include <string>

class ChartContentView;

// What a message bubble tells its row. Both are optional.
class ChartContentViewDelegate {
public:
    virtual ~ChartContentViewDelegate() = default;
    virtual void chartContentViewLongPress(ChartContentView&, const std::string& content) { }
    virtual void chartContentViewTapPress(ChartContentView&, const std::string& content) { }
};
