#pragma once

#include <QLayout>
#include <QMargins>

#include <memory>

#include <vector>

namespace tovrelin {

class GroupCells;

// The layout of the window's fixed 300 x 329 pixels: its frames top to bottom, each frame's
// controls in rows inside it. It exists for what Qt's layouts cannot do when the fonts ask for
// more height than the window has. A QBoxLayout shares a shortfall among its items by their
// size policies; here the spaces give way in the order they were placed, the last first: every
// padding and gap, from the bottom up, and only then the frames, the last one (the button strip,
// pinned to the bottom edge) first. Beside that, a control aligned to the centre is centred in
// the whole row, yet never placed over the control before it, and a row's last control gets
// what is left of its natural width. tests/pinned_geometry.h holds what this gives at each
// setting of test_layout.
//
// Its items are the frames, in the order they were added, the last one pinned to the bottom
// edge with the height they leave between the last two. A frame's controls are the items of a
// GroupCells layout of the frame's own, so a control's new size hint or its hiding (a hidden
// control takes no room) lays the window out again as in any nested layout.
class WindowGrid : public QLayout
{
public:
    struct Cell
    {
        QWidget* widget;
        Qt::Alignment alignment; // AlignLeft: after the cell before; AlignHCenter: centred
        int padding;             // pixels above and below, inside the control
        int width = 0;           // natural width; 0: the control's own size hint
    };
    struct Row
    {
        std::vector<Cell> cells;
        int outer_padding = 0; // empty pixels above and below the row
    };
    struct Group
    {
        QWidget* frame;
        bool full_width; // otherwise centred at its natural width, never wider than the window
        QMargins gaps;   // between the frame's inside and its rows
        std::vector<Row> rows;
    };

    explicit WindowGrid(QWidget* window);
    ~WindowGrid() override;

    void add_group(Group group);

    // For a frame's GroupCells: its size with every padding and gap, and its controls placed
    // where the window's last layout put the frame.
    QSize frame_size_hint(const QWidget* frame) const;
    void place_cells(const QWidget* frame) const;

    QSize sizeHint() const override;
    void setGeometry(const QRect& area) override;
    void invalidate() override;
    // A plain item becomes a group of its own with no rows, centred at its size hint.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    struct Plan;
    struct Entry
    {
        QLayoutItem* item; // the frame's item, owned
        Group group;
        GroupCells* cells = nullptr; // the frame's own layout; none for a plain item
    };

    Plan measure() const;
    static void give_way(Plan& plan, int height);
    void share_height(Plan& plan, int height) const;
    int frame_width(const Plan& plan, std::size_t index, int area_width) const;
    void place_group_cells(const Plan& plan, std::size_t index) const;
    static bool shows(const Cell& cell, const Entry& entry);
    QSize natural_size(const Cell& cell, const Entry& entry) const;

    std::vector<Entry> entries;
    // The last layout's heights and area, for placing a frame's controls when it asks.
    std::unique_ptr<Plan> laid_out;
    QRect laid_out_area;
};

} // namespace tovrelin
