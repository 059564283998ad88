#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView&) = 0;
    virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

// Every method is optional. A row shows the delegate's view when it gives one, else its title.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView&, int row, int component) { return {}; }
    virtual std::shared_ptr<View> viewForRow(PickerView&, int row, int component, std::shared_ptr<View> reusing)
    {
        return nullptr;
    }
    // 0 shares the picker's width equally among the components.
    virtual double widthForComponent(PickerView&, int component) { return 0; }
    virtual double rowHeightForComponent(PickerView&, int component) { return 36; }
    virtual void didSelectRow(PickerView&, int row, int component) { }
};

// Spinning wheels, one per component. A tap on a row or a drag selects a row and tells the delegate;
// selectRow() from code tells nobody, as on the phone. Row counts are asked once and kept until a reload.
class PickerView : public View {
public:
    PickerView();
    explicit PickerView(const Rect& frame);
    ~PickerView() override;

    const char* className() const override { return "PickerView"; }

    std::weak_ptr<PickerViewDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::weak_ptr<PickerViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 when the component has no rows.
    int selectedRowInComponent(int component);
    // The row is clamped to the rows there are.
    void selectRow(int row, int component, bool animated = false);

    // The column of a component and the height of its rows, in bounds coordinates.
    Rect rectForComponent(int component);
    double rowHeightForComponent(int component);
    // The row drawn at a point, or nullopt when no row is there; for tests and touches.
    std::optional<std::pair<int, int>> rowAtPoint(Point point);
    // The view the delegate gave for a visible row, if any.
    std::shared_ptr<View> viewForRow(int row, int component) const;

    Font font() const { return m_font; }
    void setFont(const Font& font);

    void layoutSubviews() override;
    void draw(GraphicsContext&) override;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

private:
    struct Component {
        int rows { 0 };
        int selected { 0 };
        std::vector<std::pair<int, std::shared_ptr<View>>> rowViews; // visible rows' views by row
    };

    void loadIfNeeded();
    void loadComponent(int component);
    int visibleRowsAround(int component);
    void updateRowViews();
    void finishTouch(bool notify);

    std::weak_ptr<PickerViewDataSource> m_dataSource;
    std::weak_ptr<PickerViewDelegate> m_delegate;
    std::vector<Component> m_components;
    bool m_loaded { false };
    Font m_font { Font::systemFont(21) };

    struct Drag {
        int component { 0 };
        int startRow { 0 };
        Point start;
        bool moved { false };
    };
    std::optional<Drag> m_drag;
};

}
