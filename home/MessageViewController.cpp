/*
 * Titles the estate notice list after the base screen's load.
 */
#include "home/MessageViewController.h"

void MessageViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物业通知");
}
