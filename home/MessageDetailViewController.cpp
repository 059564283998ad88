/*
 * Titles the notice detail page after the base screen's load.
 */
#include "home/MessageDetailViewController.h"

void MessageDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("消息详情");
}
