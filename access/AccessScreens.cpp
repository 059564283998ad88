#include "access/AccessScreens.h"

#include "access/MyVisitorViewController.h"
#include "access/OpenDoorViewController.h"
#include "access/VisitorPassportViewController.h"
#include "app/Screens.h"

void registerAccessScreens()
{
    auto& screens = Screens::shared();
    screens.openDoor = [] { return std::make_shared<OpenDoorViewController>(); };
    screens.myVisitor = [] { return std::make_shared<MyVisitorViewController>(); };
    screens.visitorPassport = [] { return std::make_shared<VisitorPassportViewController>(); };
}
