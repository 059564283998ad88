/*
 * Adds only the page title, "工程报修", to the base view setup.
 */
#include "home/CategorySelectedViewController.h"

void CategorySelectedViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("工程报修");
}
