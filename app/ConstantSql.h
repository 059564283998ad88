#pragma once

#include <cstddef>

// A statement of the local database written in the code itself. It can only be made from a string literal
// (or another constant array) at compile time, so no text from outside the app can become a statement;
// values go in as bound arguments.
class ConstantSql {
public:
    template<std::size_t N>
    // cppcheck-suppress noExplicitConstructor
    consteval ConstantSql(const char (&text)[N]) // NOLINT(google-explicit-constructor): literals convert
        : m_text(text)
    {
    }

    const char* text() const { return m_text; }

private:
    const char* m_text;
};
