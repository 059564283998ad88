#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class Button;
class SearchBar;
class TextField;

// Every method is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual void textDidChange(SearchBar&, const std::string& text) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

// A search field in a grey bar, with an optional cancel button on its right. The return key is the
// search button; it does not end editing by itself (the screen resigns the bar when it wants to).
class SearchBar : public View {
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);
    ~SearchBar() override;

    const char* className() const override { return "SearchBar"; }

    std::string text() const;
    void setText(const std::string& text); // tells nobody, as on the platform
    std::string placeholder() const;
    void setPlaceholder(const std::string& placeholder);
    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows, bool animated = false);
    std::weak_ptr<SearchBarDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    // The field inside and the cancel button (made on first use), for screens that restyle them.
    std::shared_ptr<TextField> textField();
    std::shared_ptr<Button> cancelButton();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponderInside() const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void didMoveToSuperview() override;

private:
    class FieldDelegate;

    void attachSubviews();

    std::weak_ptr<SearchBarDelegate> m_delegate;
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
    std::shared_ptr<Button> m_cancelButton;
    bool m_showsCancelButton { false };
};

}
