/*
 * Fills the shared Screens factories with lambdas, each of which makes a new controller every time
 * it is called.
 */
#include "account/AccountScreens.h"

#include "account/pickers/QCPChooseCityController.h"
#include "account/pickers/SelectNeighborhoodViewController.h"
#include "account/signin/PersonalCenterBindTelViewController.h"
#include "account/signin/PersonalWeinXinLoginViewController.h"
#include "app/Screens.h"

void registerAccountScreens()
{
    auto& screens = Screens::shared();
    // The sign-in and phone screens need nothing beyond construction.
    screens.weChatLogin = [] { return std::make_shared<PersonalWeinXinLoginViewController>(); };
    screens.bindPhone = [] { return std::make_shared<PersonalCenterBindTelViewController>(); };
    // Both pickers take their isRootVC and isSaveData flags through setters before being returned.
    screens.projectPicker = [](bool isRootVC, bool isSaveData) {
        auto picker = std::make_shared<QCPChooseCityController>();
        picker->setIsRootVC(isRootVC);
        picker->setIsSaveData(isSaveData);
        return picker;
    };
    screens.neighbourhoodPicker = [](bool isRootVC, bool isSaveData) {
        auto picker = std::make_shared<SelectNeighborhoodViewController>();
        picker->setIsRootVC(isRootVC);
        picker->setIsSaveData(isSaveData);
        return picker;
    };
}
