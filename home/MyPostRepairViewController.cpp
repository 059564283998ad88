/*
 * Titles the repair posts page after the base screen's load.
 */
#include "home/MyPostRepairViewController.h"

void MyPostRepairViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的报事");
}
