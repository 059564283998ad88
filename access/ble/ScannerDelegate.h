#pragma once

#include "platform/ble/CentralManager.h"
#include "platform/ble/Peripheral.h"

#include <memory>

// Told which device a scanner picked from what its central manager heard.
class ScannerDelegate {
public:
    virtual ~ScannerDelegate() = default;
    virtual void didPeripheralSelected(
        const std::shared_ptr<ble::CentralManager>& central, const std::shared_ptr<ble::Peripheral>& peripheral)
        = 0;
};
