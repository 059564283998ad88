#include "app/ListLoadFailure.h"

#include "app/Common.h"
#include "platform/ui/ScrollView.h"

void showListLoadFailure(ui::ScrollView& list, const std::string& failure, std::function<void()> askAgain)
{
    Common::showBottomToast(failure);
    list.showLoadFailure(failure, std::move(askAgain));
}

void showListAsking(ui::ScrollView& list) { list.showLoading(kListAskingText); }
