#include "window_grid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QWidget>

#include <algorithm>

namespace tovrelin {

namespace {

// A stretch of the window's height, top to bottom: a frame's own drawing and the controls'
// text are fixed, paddings and gaps flexible.
struct Segment
{
    int need;
    bool flexible;
    int given = 0;
};

// What a frame's own drawing takes on each side: its border, and a group box's caption.
QMargins frame_insets(const QWidget* frame)
{
    const QRect outside = frame->rect();
    const QRect inside = frame->contentsRect();
    QMargins insets(inside.left() - outside.left(), inside.top() - outside.top(),
                    outside.right() - inside.right(), outside.bottom() - inside.bottom());
    // The caption stands at the top of the box, one line of its font high.
    if (const auto* box = qobject_cast<const QGroupBox*>(frame); box && !box->title().isEmpty()) {
        insets.setTop(std::max(insets.top(), QFontMetrics(box->font()).height()));
    }
    return insets;
}

int natural_width(const WindowGrid::Cell& cell)
{
    return cell.width > 0 ? cell.width : cell.widget->sizeHint().width();
}

int natural_height(const WindowGrid::Cell& cell)
{
    return cell.widget->sizeHint().height();
}

int widest_row(const WindowGrid::Group& group)
{
    int widest = 0;
    for (const WindowGrid::Row& row : group.rows) {
        int width = 0;
        for (const WindowGrid::Cell& cell : row.cells) {
            width += natural_width(cell);
        }
        widest = std::max(widest, width);
    }
    return widest;
}

} // namespace

// The widest row with the frame around it and the gaps beside it.
int WindowGrid::group_width(const Entry& entry, const QMargins& inset)
{
    const Group& group = entry.group;
    const int widest = group.rows.empty() ? entry.item->sizeHint().width() : widest_row(group);
    return inset.left() + inset.right() + group.gaps.left() + group.gaps.right() + widest;
}

// Every stretch of height in placement order, with where each group and row begins.
struct WindowGrid::Placed
{
    std::vector<Segment> segments;
    std::vector<std::size_t> group_starts; // one more than there are groups: the end
    std::vector<std::vector<std::size_t>> row_starts;
    std::vector<QMargins> insets;

    int height_of(std::size_t group) const
    {
        int height = 0;
        for (std::size_t s = group_starts[group]; s < group_starts[group + 1]; ++s) {
            height += segments[s].given;
        }
        return height;
    }
};

WindowGrid::WindowGrid(QWidget* window) : QLayout(window)
{
    setSizeConstraint(QLayout::SetNoConstraint);
    setContentsMargins(0, 0, 0, 0);
}

WindowGrid::~WindowGrid()
{
    for (const Entry& entry : entries) {
        delete entry.item;
    }
}

void WindowGrid::add_group(Group group)
{
    addChildWidget(group.frame);
    if (!group.rows.empty()) {
        group.frame->installEventFilter(this);
    }
    entries.push_back({new QWidgetItem(group.frame), std::move(group)});
    invalidate();
}

// A frame without a layout of its own is sent LayoutRequest when one of its controls has a new
// size hint (its font, the style, a screen of another resolution); where a control goes depends
// on the whole window, so the whole window is placed again.
bool WindowGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        invalidate();
    }
    return QLayout::eventFilter(watched, event);
}

void WindowGrid::addItem(QLayoutItem* item)
{
    entries.push_back({item, Group{item->widget(), false, {}, {}}});
    invalidate();
}

QLayoutItem* WindowGrid::itemAt(int index) const
{
    return index >= 0 && index < count() ? entries[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* WindowGrid::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = entries[static_cast<std::size_t>(index)].item;
    entries.erase(entries.begin() + index);
    invalidate();
    return item;
}

int WindowGrid::count() const
{
    return static_cast<int>(entries.size());
}

// What the groups ask for with every padding and gap at full size.
QSize WindowGrid::sizeHint() const
{
    const Placed placed = measure();
    int height = 0;
    for (const Segment& segment : placed.segments) {
        height += segment.need;
    }
    int width = 0;
    for (std::size_t g = 0; g < entries.size(); ++g) {
        width = std::max(width, group_width(entries[g], placed.insets[g]));
    }
    return {width, height};
}

void WindowGrid::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);
    Placed placed = measure();
    fit_to_height(placed, area.height());
    share_height(placed, area.height());
    int y = area.top();
    for (std::size_t g = 0; g < entries.size(); ++g) {
        place_group(entries[g], placed, g, area, y);
    }
}

WindowGrid::Placed WindowGrid::measure() const
{
    Placed placed;
    for (const Entry& entry : entries) {
        const Group& group = entry.group;
        // A plain item is all frame: its own size, fixed.
        const bool plain = group.rows.empty();
        const QMargins insets = plain ? QMargins() : frame_insets(group.frame);
        placed.insets.push_back(insets);
        placed.group_starts.push_back(placed.segments.size());
        placed.row_starts.emplace_back();
        std::vector<Segment>& segments = placed.segments;
        segments.push_back({plain ? entry.item->sizeHint().height() : insets.top(), false});
        segments.push_back({group.gaps.top(), true});
        for (const Row& row : group.rows) {
            int text = 0;
            int padded = 0;
            for (const Cell& cell : row.cells) {
                text = std::max(text, natural_height(cell));
                padded = std::max(padded, natural_height(cell) + 2 * cell.padding);
            }
            placed.row_starts.back().push_back(segments.size());
            segments.push_back({row.outer_padding, true});
            segments.push_back({padded - text, true});
            segments.push_back({text, false});
            segments.push_back({row.outer_padding, true});
        }
        segments.push_back({group.gaps.bottom(), true});
        segments.push_back({insets.bottom(), false});
    }
    placed.group_starts.push_back(placed.segments.size());
    return placed;
}

// Paddings and gaps give way first, the ones placed last first.
void WindowGrid::fit_to_height(Placed& placed, int height)
{
    int excess = -height;
    for (const Segment& segment : placed.segments) {
        excess += segment.need;
    }
    for (auto it = placed.segments.rbegin(); it != placed.segments.rend() && excess > 0; ++it) {
        if (it->flexible) {
            const int cut = std::min(excess, it->need);
            it->need -= cut;
            excess -= cut;
        }
    }
}

// Then each group in turn gets what it needs, or what is left; inside a group its frame comes
// first, then its rows in order.
void WindowGrid::share_height(Placed& placed, int height) const
{
    int left = height;
    for (std::size_t g = 0; g < entries.size(); ++g) {
        const std::size_t begin = placed.group_starts[g];
        const std::size_t end = placed.group_starts[g + 1];
        Segment& top = placed.segments[begin];
        Segment& bottom = placed.segments[end - 1];
        int need = 0;
        for (std::size_t s = begin; s < end; ++s) {
            need += placed.segments[s].need;
        }
        int rest = std::min(need, left);
        left -= rest;
        top.given = std::min(top.need, rest);
        rest -= top.given;
        bottom.given = std::min(bottom.need, rest);
        rest -= bottom.given;
        for (std::size_t s = begin + 1; s + 1 < end; ++s) {
            placed.segments[s].given = std::min(placed.segments[s].need, rest);
            rest -= placed.segments[s].given;
        }
    }
}

// The frame at its width and the height it was given, then its rows left to right.
void WindowGrid::place_group(const Entry& entry, const Placed& placed, std::size_t index,
                             const QRect& area, int& y) const
{
    const Group& group = entry.group;
    const int height = placed.height_of(index);
    if (index + 1 == entries.size() && index > 0) {
        y = area.bottom() + 1 - height; // pinned to the bottom edge
    }

    // Width: the widest row with the frame around it, or the whole window.
    const QMargins& inset = placed.insets[index];
    const int widest = group.rows.empty() ? entry.item->sizeHint().width() : widest_row(group);
    const int width =
        group.full_width ? area.width() : std::min(group_width(entry, inset), area.width());
    const int x = area.left() + (area.width() - width) / 2;
    entry.item->setGeometry(QRect(x, y, width, height));
    y += height;

    // Side gaps give way to the rows' controls too.
    const int inner = std::max(0, width - inset.left() - inset.right());
    const int room = std::max(0, inner - widest);
    const int gap_left = std::min(group.gaps.left(), room / 2);
    const int gap_right = std::min(group.gaps.right(), room - gap_left);
    const int content_left = inset.left() + gap_left;
    const int content_right = inset.left() + inner - gap_right; // one past the last pixel

    for (std::size_t r = 0; r < group.rows.size(); ++r) {
        const std::size_t s = placed.row_starts[index][r];
        int row_top = 0;
        for (std::size_t before = placed.group_starts[index]; before <= s; ++before) {
            row_top += placed.segments[before].given;
        }
        const int row_height = placed.segments[s + 1].given + placed.segments[s + 2].given;
        int cursor = content_left;
        for (const Cell& cell : group.rows[r].cells) {
            const int wanted = natural_width(cell);
            int cell_x = cursor;
            if (cell.alignment & Qt::AlignHCenter) {
                cell_x =
                    std::max(cursor, content_left + (content_right - content_left - wanted) / 2);
            }
            const int cell_width = std::clamp(content_right - cell_x, 0, wanted);
            const int cell_height = std::min(natural_height(cell) + 2 * cell.padding, row_height);
            const int cell_y = row_top + (row_height - cell_height) / 2;
            cell.widget->setGeometry(cell_x, cell_y, cell_width, cell_height);
            cursor = cell_x + cell_width;
        }
    }
}

} // namespace tovrelin
