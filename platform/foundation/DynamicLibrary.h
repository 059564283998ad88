#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace foundation {

// A shared library opened when first needed rather than linked: a library that only some runs use (the
// window, the network, a GIF, a transliteration) then costs the others nothing at start-up. It stays open,
// since its functions may be called until exit, unless its one user closes it when done with it.
class DynamicLibrary {
public:
    // Lets the library go: its functions bound before must not be called again. Once closed, the handle is empty.
    void close();

    // The first of the names that loads; nothing, with error saying why, when none does. what names the
    // library in messages.
    static std::optional<DynamicLibrary> open(
        const std::string& what, std::initializer_list<const char*> names, std::string& error);

    // Sets function to the library's symbol of that name; false, with error saying which, when it has none.
    template<class Function>
    bool bind(Function& function, const char* name, std::string& error) const
    {
        function = reinterpret_cast<Function>(symbol(name));
        if (!function)
            error = "cannot load " + m_what + ": it has no " + name;
        return function != nullptr;
    }

private:
    DynamicLibrary(std::string what, void* handle)
        : m_what { std::move(what) }
        , m_handle { handle }
    {
    }
    void* symbol(const char* name) const;

    std::string m_what;
    void* m_handle { nullptr };
};

// A library's table of functions, filled by the first call for that table, from any thread (callers
// meanwhile wait for it), and kept to exit. fill opens the library and binds the table's functions; it
// answers false, with error saying why, when it cannot. Later calls answer the same.
template<class Table>
const Table* loadOnce(bool (*fill)(Table&, std::string&), std::string& error)
{
    struct Loaded {
        Table table;
        std::string error;
        bool ok { false };
    };
    static const Loaded loaded = [fill] {
        Loaded made;
        made.ok = fill(made.table, made.error);
        return made;
    }();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}

}
