/*
 * Removes a deleted photo from the booking form and ignores any out-of-range index.
 */
#include "mall/ServiceOrderViewController.h"

void ServiceOrderViewController::clickDel(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_photos.size())
        return;
    m_photos.erase(m_photos.begin() + index);
}
