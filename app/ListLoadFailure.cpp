/*
 * Shows that a list's or picker's data is being asked for or did not come, and builds, from
 * request parameters, the text that tells which question a list's rows answer.
 */
#include "app/ListLoadFailure.h"

#include "app/Common.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ScrollView.h"

void showListLoadFailure(ui::ScrollView& list, const std::string& failure, std::function<void()> askAgain)
{
    Common::showBottomToast(failure);
    list.showLoadFailure(failure, std::move(askAgain));
}

std::string ListQuestion::of(const Parameters& parameters)
{
    std::string question;
    for (auto& [key, value] : parameters) {
        // Paging keys are skipped, so every page of one search gives the same text; for example,
        // key "tab" with value "2" adds "3:tab1:2;".
        if (key == "pageNum" || key == "pageSize" || key == "perSize")
            continue;
        // Lengths first, so that no value can pass for another key's.
        question += std::to_string(key.size()) + ":" + key + std::to_string(value.size()) + ":" + value + ";";
    }
    return question;
}

void showListAsking(ui::ScrollView& list) { list.showLoading(kListAskingText); }

void showChoicesFailure(const std::shared_ptr<ui::View>& in, const std::string& failure, std::function<void()> askAgain)
{
    auto sheet = std::make_shared<ui::ActionSheet>(failure, std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "",
        std::vector<std::string> { kAskChoicesAgainTitle });
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    // The sheet holds this handler, so capturing the sheet strongly would make it own itself; the
    // weak pointer avoids that cycle.
    sheet->onClick = [weakSheet, askAgain = std::move(askAgain)](int index) {
        auto shown = weakSheet.lock();
        if (shown && index != shown->cancelButtonIndex() && askAgain)
            askAgain();
    };
    sheet->showInView(in);
}
