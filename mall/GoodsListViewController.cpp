#include "mall/GoodsListViewController.h"

void GoodsListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("精品推荐");
}
