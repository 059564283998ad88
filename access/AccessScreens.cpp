/*
 * Fills the shared screen registry with factories for the door tab and the two visitor pages; each
 * call to a factory builds a new controller.
 */
#include "access/AccessScreens.h"

#include "access/OpenDoorViewController.h"
#include "access/visitors/MyVisitorViewController.h"
#include "access/visitors/VisitorPassportViewController.h"
#include "app/Screens.h"

void registerAccessScreens()
{
    auto& screens = Screens::shared();
    screens.openDoor = [] { return std::make_shared<OpenDoorViewController>(); };
    screens.myVisitor = [] { return std::make_shared<MyVisitorViewController>(); };
    screens.visitorPassport = [] { return std::make_shared<VisitorPassportViewController>(); };
}
