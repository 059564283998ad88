#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// The views a list keeps for reuse (its cells, its section headers and footers), by reuse identifier, and the
// factories registered to make new ones when an identifier has none left. T has prepareForReuse().
template<typename T>
class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    // A data source that makes fresh views without dequeuing must not grow the pool for ever.
    static constexpr size_t MaximumPerIdentifier = 64;

    void registerFactory(const std::string& identifier, Factory factory)
    {
        m_factories[identifier] = std::move(factory);
    }

    // The view last put back under the identifier, prepared for reuse; else a new one from the identifier's
    // factory; else null.
    std::shared_ptr<T> dequeue(const std::string& identifier)
    {
        if (auto pool = m_views.find(identifier); pool != m_views.end() && !pool->second.empty()) {
            auto view = std::move(pool->second.back());
            pool->second.pop_back();
            view->prepareForReuse();
            return view;
        }
        auto factory = m_factories.find(identifier);
        return factory != m_factories.end() && factory->second ? factory->second() : nullptr;
    }

    void put(const std::string& identifier, const std::shared_ptr<T>& view)
    {
        auto& pool = m_views[identifier];
        if (pool.size() < MaximumPerIdentifier && std::find(pool.begin(), pool.end(), view) == pool.end())
            pool.push_back(view);
    }

    // A view handed out again without being dequeued (a screen may keep its own) must leave the pool.
    void remove(const std::string& identifier, const std::shared_ptr<T>& view)
    {
        if (auto pool = m_views.find(identifier); pool != m_views.end())
            std::erase(pool->second, view);
    }

private:
    std::map<std::string, std::vector<std::shared_ptr<T>>> m_views;
    std::map<std::string, Factory> m_factories;
};

}
