#pragma once

#include <QLayout>

#include <vector>

namespace tovrelin {

class WindowGrid;

// The controls of one of the window's frames, as the items of a layout of the frame's own: a
// control's new size hint, or its hiding, reaches the WindowGrid the way Qt passes such changes
// up through nested layouts. Where the controls go is the grid's to say: when the frame is
// laid out, the grid places them.
class GroupCells : public QLayout
{
public:
    GroupCells(QWidget* frame, const WindowGrid& grid);
    ~GroupCells() override;

    // The control becomes an item of the frame's layout.
    void add_cell(QWidget* control);
    // Its item; null once it was taken out.
    QLayoutItem* item_of(const QWidget* control) const;

    QSize sizeHint() const override;
    void setGeometry(const QRect& area) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    const WindowGrid& grid;
    std::vector<QLayoutItem*> items;
};

} // namespace tovrelin
