#include "group_cells.h"

#include "window_grid.h"

#include <QWidget>

namespace tovrelin {

GroupCells::GroupCells(QWidget* frame, const WindowGrid& grid) : QLayout(frame), grid(grid)
{
    // The frame's size is the grid's, never this layout's.
    setSizeConstraint(QLayout::SetNoConstraint);
    setContentsMargins(0, 0, 0, 0);
}

GroupCells::~GroupCells()
{
    for (QLayoutItem* item : items) {
        delete item;
    }
}

void GroupCells::add_cell(QWidget* control)
{
    addWidget(control);
}

QLayoutItem* GroupCells::item_of(const QWidget* control) const
{
    for (QLayoutItem* item : items) {
        if (item->widget() == control) {
            return item;
        }
    }
    return nullptr;
}

QSize GroupCells::sizeHint() const
{
    return grid.frame_size_hint(parentWidget());
}

void GroupCells::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);
    grid.place_cells(parentWidget());
}

void GroupCells::addItem(QLayoutItem* item)
{
    items.push_back(item);
    invalidate();
}

QLayoutItem* GroupCells::itemAt(int index) const
{
    return index >= 0 && index < count() ? items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* GroupCells::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items[static_cast<std::size_t>(index)];
    items.erase(items.begin() + index);
    invalidate();
    return item;
}

int GroupCells::count() const
{
    return static_cast<int>(items.size());
}

} // namespace tovrelin
