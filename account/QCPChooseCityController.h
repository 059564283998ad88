#pragma once

#include "app/BaseViewController.h"

// The project picker by city. Its opener says whether it is the window's root (a choice then makes a new
// tab shell the root) and whether it stores the choice. The picker itself comes later.
class QCPChooseCityController : public BaseViewController {
public:
    std::string className() const override { return "QCPChooseCityController"; }

    bool isRootVC() const { return m_isRootVC; }
    void setIsRootVC(bool isRoot) { m_isRootVC = isRoot; }
    bool isSaveData() const { return m_isSaveData; }
    void setIsSaveData(bool save) { m_isSaveData = save; }

private:
    bool m_isRootVC { false };
    bool m_isSaveData { false };
};
