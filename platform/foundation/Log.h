#pragma once

#include <functional>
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

// Replaces the output (nullptr restores stderr).
void setSink(std::function<void(Level, const std::string&)> sink);

}

}
