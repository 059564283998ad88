/*
 * Gives the nearby-business list its title once the base view has loaded; nothing more happens
 * here.
 */
#include "neighbourhood/SurroundBusinessViewController.h"

void SurroundBusinessViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("周边商家");
}
