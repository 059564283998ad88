#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace journeytest {

// The sources under the folders of root (headers and sources, paths relative to root with '/') that make a text
// box: a ui::TextField, ui::TextView or ui::SearchBar, a class derived from one (in platform/ui or in the folders,
// however far down), or a type that names one; by make, make_shared, make_unique or new; by a function that
// makes one (AccountForm::addField); by a view that holds one (a cell, a footer, a count button); by the alerts
// of platform/ui that take typing. The classes are learnt from root/platform/ui and the folders; comments and
// string literals do not count, nor do pointers to a box, its delegates or names that only begin like a box's.
std::set<std::string> sourcesMakingTextBoxes(
    const std::filesystem::path& root, const std::vector<std::string>& folders);

}
