/*
 * Puts a factory into the shared screen table that makes a new personal-centre page on each call.
 */
#include "centre/CentreScreens.h"

#include "app/Screens.h"
#include "centre/PersonalCenterViewController.h"

void registerCentreScreens()
{
    Screens::shared().personalCenter = [] { return std::make_shared<PersonalCenterViewController>(); };
}
