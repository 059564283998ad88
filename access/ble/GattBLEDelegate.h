#pragma once

#include <string>

// The receiver of a door attempt's result.
class GattBLEDelegate {
public:
    virtual ~GattBLEDelegate() = default;
    // result is the controller's answer byte (0 to 255; 0: the door opened); resultString is a diagnostic
    // text of 70 characters made from the answer's bytes.
    virtual void getBleSearchAnswer(int result, const std::string& resultString) = 0;
};
