#include "mall/MallScreens.h"

#include "app/Screens.h"
#include "mall/DoorToDoorServiceViewController.h"

void registerMallScreens()
{
    Screens::shared().doorToDoor = [] { return std::make_shared<DoorToDoorServiceViewController>(); };
}
