#pragma once

#include <QLayout>
#include <QMargins>

#include <vector>

namespace tovrelin {

// The grid of the window's fixed geometry: places its groups and their controls by the window's
// own rules. Its items are the group frames, top to bottom in the order they were added, the
// last one pinned to the bottom edge, with the height they leave between the last two; each
// frame's controls are placed with it. Where the fonts ask for more height than the fixed window
// has, paddings and gaps give way first, the ones placed last first; after that each group, row and
// control gets what is left when its turn comes, so the ones placed later give way. No control ever
// covers another, whatever the scale or the fonts. A control's new size hint lays the whole window
// out again.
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

    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setGeometry(const QRect& area) override;
    // A plain item becomes a group of its own with no rows, centred at its size hint.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    struct Placed;

    struct Entry
    {
        QLayoutItem* item; // the frame's item, owned
        Group group;
    };

    static int group_width(const Entry& entry, const QMargins& inset);
    Placed measure() const;
    static void fit_to_height(Placed& placed, int height);
    void share_height(Placed& placed, int height) const;
    void place_group(const Entry& entry, const Placed& placed, std::size_t index, const QRect& area,
                     int& y) const;

    std::vector<Entry> entries;
};

} // namespace tovrelin
