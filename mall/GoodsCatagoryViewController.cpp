#include "mall/GoodsCatagoryViewController.h"

void GoodsCatagoryViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商品分类");
}
