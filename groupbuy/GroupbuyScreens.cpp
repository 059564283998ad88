#include "groupbuy/GroupbuyScreens.h"

void registerGroupbuyScreens() { }
