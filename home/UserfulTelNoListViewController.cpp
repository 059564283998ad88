/*
 * Sets the phone book page's title once the base view has loaded.
 */
#include "home/UserfulTelNoListViewController.h"

void UserfulTelNoListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("办事通");
}
