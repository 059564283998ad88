#include "access/AccessScreens.h"

#include "access/OpenDoorViewController.h"
#include "app/Screens.h"

void registerAccessScreens()
{
    Screens::shared().openDoor = [] { return std::make_shared<OpenDoorViewController>(); };
}
