#pragma once

#include <QLayout>
#include <QMargins>

#include <vector>

namespace tovrelin {

// Places the window's groups and their controls by the window's own rules. The groups stand
// top to bottom in the order they were added, the last one pinned to the bottom edge, with
// the height they leave between the last two. Where the fonts ask for more height than the
// fixed window has, paddings and gaps give way first, the ones placed last first; after that
// each group, row and control gets what is left when its turn comes, so the ones placed later
// give way. No control ever covers another, whatever the scale or the fonts.
class WindowLayout : public QLayout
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

    explicit WindowLayout(QWidget* window);

    void add_group(Group group);

    QSize sizeHint() const override;
    void setGeometry(const QRect& area) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    std::vector<Group> groups;
};

} // namespace tovrelin
