#include "mall/NormalGoodsListViewController.h"

void NormalGoodsListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_eSearchGoodsType == 1 ? m_goodsCategory.categoryName.value_or("") : std::string("商品列表"));
}
