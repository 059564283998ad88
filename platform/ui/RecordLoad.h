#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;
class LoadFailureView;
class View;

// What a page showing one record keeps about loading that record. Until the record has come the page's actions
// on it wait (disabled and dimmed); while it could not be loaded a failure view stands over the page's content
// with the failure text and "重新加载", which takes the failure away and asks again. A record once shown stays
// shown when a later load fails (the page's toast says that failure).
class RecordLoad {
public:
    // The controls that act on the record: they wait until loaded().
    void holdActions(const std::vector<std::shared_ptr<Control>>& actions);
    // The record came: the failure view goes and the actions are live.
    void loaded();
    // The record did not come: when none was shown, the failure view stands in front of `content`, in its place,
    // saying `text`; its "重新加载" hides it and runs `retry`.
    void failed(const std::shared_ptr<View>& content, const std::string& text, std::function<void()> retry);
    // The same, asking again by `load` on `page` while the page lives.
    template<class Page>
    void failed(const std::shared_ptr<View>& content, const std::string& text, const std::shared_ptr<Page>& page,
        void (Page::*load)())
    {
        std::weak_ptr<Page> weak = page;
        failed(content, text, [weak, load] {
            if (auto again = weak.lock())
                (again.get()->*load)();
        });
    }
    bool hasLoaded() const { return m_loaded; }
    bool showsFailure() const;
    std::shared_ptr<LoadFailureView> failureView() const { return m_failure; }

private:
    void enableActions(bool enabled);

    std::vector<std::weak_ptr<Control>> m_actions;
    std::shared_ptr<LoadFailureView> m_failure;
    bool m_loaded { false };
};

}
