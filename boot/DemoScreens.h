#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ViewController;
}

// The screens that no page of the app leads to, which the demo opens by name over the tabs so that a person
// can look at every screen the app has. Some first ask the stand-in operator for what they show.
namespace DemoScreens {

using Ready = std::function<void(std::shared_ptr<ui::ViewController>)>;

// The names, in the order --help lists them.
std::vector<std::string_view> names();
bool exists(std::string_view name);
// Makes the named screen and hands it to ready on the main loop: at once, or when the data it shows has come
// (null when the name is unknown, or the data could not be had).
void open(std::string_view name, Ready ready);

}
