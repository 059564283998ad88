/*
 * A collection view cell that keeps a content view, plus optional background and
 * selected-background views, all sized to fill its bounds. Selection and highlight state decide
 * whether the selected background shows; without one, draw paints a grey fill while highlighted.
 * Hit testing sends touches on plain subviews to the cell itself. The cell then forwards each
 * touch phase to its superview when that is a CollectionView, passing whether the finger is still
 * over the cell. assemble is called from the accessors, setters, layout and hit testing so the
 * parts are attached before they are used.
 */
#include "platform/ui/CollectionViewCell.h"

#include "platform/ui/CollectionView.h"

namespace ui {

namespace {

    // The table cells' pressed grey.
    const Color HighlightFill = Color::white(0.85);

}

// The content view's frame is local to the cell: origin zero, the cell's size.
CollectionViewCell::CollectionViewCell(const Rect& frame)
    : CollectionReusableView(frame)
    , m_contentView(std::make_shared<View>(Rect(0, 0, frame.width(), frame.height())))
{
}

// The cell's own parts join it once it is owned; see attachSubviewsInOrder.
void CollectionViewCell::assemble()
{
    attachSubviewsInOrder(*this, { m_backgroundView, m_selectedBackgroundView, m_contentView });
}

std::shared_ptr<View> CollectionViewCell::contentView() const
{
    // const_cast lets this const accessor attach the parts on first access, since assemble changes
    // the view tree.
    const_cast<CollectionViewCell*>(this)->assemble();
    return m_contentView;
}

std::shared_ptr<CollectionView> CollectionViewCell::collectionView() const
{
    // Empty when there is no superview or it isn't a CollectionView; every touch handler below
    // then does nothing.
    return std::dynamic_pointer_cast<CollectionView>(superview());
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    // The old view is taken out of the cell before it is replaced, so it doesn't stay on screen as
    // a stray subview.
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        m_backgroundView->setFrame({ 0, 0, frame().width(), frame().height() });
    assemble();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame({ 0, 0, frame().width(), frame().height() });
    assemble();
    // Applies the current state at once, so a view set on an already selected cell shows straight
    // away.
    updateSelectedBackground();
}

void CollectionViewCell::updateSelectedBackground()
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    updateSelectedBackground();
    // Redrawn because draw decides on the grey fill from these flags.
    setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateSelectedBackground();
    setNeedsDisplay();
}

void CollectionViewCell::prepareForReuse()
{
    // Clears both flags so a reused cell doesn't carry the previous item's highlight or selection.
    setHighlighted(false);
    setSelected(false);
}

void CollectionViewCell::setFrame(const Rect& frame)
{
    CollectionReusableView::setFrame(frame);
    // Subviews use the cell's coordinates, so the new size is kept and the origin is zero.
    Rect filled(0, 0, frame.width(), frame.height());
    m_contentView->setFrame(filled);
    if (m_backgroundView)
        m_backgroundView->setFrame(filled);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(filled);
}

void CollectionViewCell::layoutSubviews()
{
    assemble();
    CollectionReusableView::layoutSubviews();
    // Set after the base pass, so the content view fills the cell whatever that pass did.
    m_contentView->setFrame({ 0, 0, frame().width(), frame().height() });
}

void CollectionViewCell::draw(GraphicsContext& context)
{
    CollectionReusableView::draw(context);
    // The grey fill is only a fallback: with a selected background view, that view shows the
    // highlight instead.
    if (m_highlighted && !m_selectedBackgroundView)
        context.fillRect({ 0, 0, frame().width(), frame().height() }, HighlightFill);
}

std::shared_ptr<View> CollectionViewCell::hitTest(Point point)
{
    assemble();
    auto hit = View::hitTest(point);
    // Returns the hit as it is when nothing was hit, the cell itself was hit, or the hit view
    // handles its own touches according to viewHandlesOwnTouches.
    if (!hit || hit.get() == this || viewHandlesOwnTouches(*hit, *this))
        return hit;
    // Any other subview's touch goes to the cell; the lock is empty if the cell isn't owned by a
    // shared_ptr.
    return weak_from_this().lock();
}

void CollectionViewCell::touchesBegan(const Touch&)
{
    if (auto collection = collectionView())
        collection->cellTouchBegan(*this);
}

void CollectionViewCell::touchesMoved(const Touch& touch)
{
    if (auto collection = collectionView())
        collection->cellTouchMoved(*this, bounds().contains(convertPointFromView(touch.location, nullptr)));
}

void CollectionViewCell::touchesEnded(const Touch& touch)
{
    if (auto collection = collectionView())
        collection->cellTouchEnded(*this, bounds().contains(convertPointFromView(touch.location, nullptr)));
}

void CollectionViewCell::touchesCancelled(const Touch&)
{
    if (auto collection = collectionView())
        collection->cellTouchCancelled(*this);
}

}
