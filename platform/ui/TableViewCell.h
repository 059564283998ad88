#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Button;
class ImageView;
class Label;
class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// A row of a table view. Screens put their views in contentView, or use the standard text labels and image
// view of the cell's style, each made on first use. The table lays the cell out, draws its separator line
// below the content view and turns taps on it into row selection; a touch on a control inside the cell
// (or a view with its own gesture recognisers) stays that view's.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;

    const char* className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    TableViewCellStyle style() const { return m_style; }

    std::shared_ptr<View> contentView() const;
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // Shown instead of the accessory type's mark, at the right edge.
    std::shared_ptr<View> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Shown behind the content while the cell is highlighted or selected, instead of the grey fill.
    std::shared_ptr<View> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // The table's separator inset unless the cell sets its own.
    EdgeInsets separatorInset() const;
    void setSeparatorInset(const EdgeInsets& inset);

    // Called by the table before it hands the cell out again from its reuse pool.
    virtual void prepareForReuse();

    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;
    void layoutSubviews() override;
    void draw(GraphicsContext&) override;

protected:
    void didMoveToSuperview() override { assemble(); }

private:
    friend class TableView;
    void assemble();
    std::shared_ptr<TableView> tableView() const;
    void setSeparator(TableViewCellSeparatorStyle style, const Color& color, const EdgeInsets& tableInset);
    bool showsSeparator() const { return m_separatorStyle != TableViewCellSeparatorStyle::None; }
    void showDeleteButton(std::shared_ptr<Button> button);
    void hideDeleteButton();
    bool showsSelection() const;
    double accessoryWidth() const;

    std::string m_reuseIdentifier;
    TableViewCellStyle m_style { TableViewCellStyle::Default };
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType { TableViewCellAccessoryType::None };
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Default };
    bool m_selected { false };
    bool m_highlighted { false };
    std::optional<EdgeInsets> m_separatorInset;
    EdgeInsets m_tableSeparatorInset { 0, 15, 0, 0 };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::None };
    Color m_separatorColor;
    std::shared_ptr<Button> m_deleteButton;
};

}
