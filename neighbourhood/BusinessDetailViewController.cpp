/*
 * Titles the page with the business's name, or a stock title.
 */
#include "neighbourhood/BusinessDetailViewController.h"

void BusinessDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_businessModel.businessName.value_or("商家详情"));
}
