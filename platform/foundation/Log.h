#pragma once

#include <functional>
#include <optional>
#include <string>

namespace foundation {

// Diagnostics go to stderr only. Tests may capture them with a sink.
namespace Log {

enum class Level { Debug, Info, Warning, Error };

void write(Level level, const std::string& message);
inline void debug(const std::string& m) { write(Level::Debug, m); }
inline void info(const std::string& m) { write(Level::Info, m); }
inline void warning(const std::string& m) { write(Level::Warning, m); }
inline void error(const std::string& m) { write(Level::Error, m); }

// Lines below this level are left out of stderr; warnings and errors show unless set otherwise. A sink
// gets every line whatever the level.
void setLevel(Level level);
Level level();
// The level called "debug", "info", "warning" or "error" (in any case, around spaces); none for other names.
std::optional<Level> levelNamed(const std::string& name);

// Replaces the output (nullptr restores stderr).
void setSink(std::function<void(Level, const std::string&)> sink);

}

}
