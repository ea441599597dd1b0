#include "window_grid.h"

#include "group_cells.h"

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

} // namespace

// Every stretch of height in placement order, with where each group and row begins, and each
// group's widest row.
struct WindowGrid::Plan
{
    std::vector<Segment> segments;
    std::vector<std::size_t> group_starts; // one more than there are groups: the end
    std::vector<std::vector<std::size_t>> row_starts;
    std::vector<QMargins> insets;
    std::vector<int> widest_rows;

    int height_of(std::size_t group) const
    {
        int height = 0;
        for (std::size_t s = group_starts[group]; s < group_starts[group + 1]; ++s) {
            height += segments[s].given;
        }
        return height;
    }
    int need_of(std::size_t group) const
    {
        int need = 0;
        for (std::size_t s = group_starts[group]; s < group_starts[group + 1]; ++s) {
            need += segments[s].need;
        }
        return need;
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
    GroupCells* cells = nullptr;
    if (!group.rows.empty()) {
        cells = new GroupCells(group.frame, *this);
        for (const Row& row : group.rows) {
            for (const Cell& cell : row.cells) {
                cells->add_cell(cell.widget);
            }
        }
    }
    entries.push_back({new QWidgetItem(group.frame), std::move(group), cells});
    invalidate();
}

void WindowGrid::addItem(QLayoutItem* item)
{
    entries.push_back({item, Group{item->widget(), false, {}, {}}, nullptr});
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

void WindowGrid::invalidate()
{
    laid_out.reset();
    QLayout::invalidate();
}

// Whether a control takes room: not when it is hidden, nor once it was taken out of its frame's
// layout.
bool WindowGrid::shows(const Cell& cell, const Entry& entry)
{
    const QLayoutItem* item = entry.cells != nullptr ? entry.cells->item_of(cell.widget) : nullptr;
    return item != nullptr && !item->isEmpty();
}

// What a control asks for; one that takes no room, nothing.
QSize WindowGrid::natural_size(const Cell& cell, const Entry& entry) const
{
    if (!shows(cell, entry)) {
        return {0, 0};
    }
    // The control's own hint, not its item's: the item's is raised to the minimum size hint,
    // which with some fonts is a pixel taller than the text needs.
    const QSize hint = cell.widget->sizeHint();
    return {cell.width > 0 ? cell.width : hint.width(), hint.height()};
}

// What the groups ask for with every padding and gap at full size.
QSize WindowGrid::sizeHint() const
{
    const Plan plan = measure();
    int height = 0;
    for (const Segment& segment : plan.segments) {
        height += segment.need;
    }
    int width = 0;
    for (std::size_t g = 0; g < entries.size(); ++g) {
        width = std::max(width, frame_width(plan, g, QWIDGETSIZE_MAX));
    }
    return {width, height};
}

QSize WindowGrid::frame_size_hint(const QWidget* frame) const
{
    const Plan plan = measure();
    for (std::size_t g = 0; g < entries.size(); ++g) {
        if (entries[g].group.frame == frame) {
            return {frame_width(plan, g, QWIDGETSIZE_MAX), plan.need_of(g)};
        }
    }
    return {};
}

void WindowGrid::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);
    Plan plan = measure();
    give_way(plan, area.height());
    share_height(plan, area.height());
    laid_out_area = area;
    int y = area.top();
    for (std::size_t g = 0; g < entries.size(); ++g) {
        const int height = plan.height_of(g);
        if (g + 1 == entries.size() && g > 0) {
            y = area.bottom() + 1 - height; // pinned to the bottom edge
        }
        const int width = frame_width(plan, g, area.width());
        // A frame that is resized may lay itself out at once, before this plan is kept: its
        // controls are placed again just after.
        entries[g].item->setGeometry(
            QRect(area.left() + (area.width() - width) / 2, y, width, height));
        y += height;
        place_group_cells(plan, g);
    }
    laid_out = std::make_unique<Plan>(std::move(plan));
}

WindowGrid::Plan WindowGrid::measure() const
{
    Plan plan;
    for (const Entry& entry : entries) {
        const Group& group = entry.group;
        // A plain item is all frame: its own size, fixed.
        const bool plain = group.rows.empty();
        const QMargins insets = plain ? QMargins() : frame_insets(group.frame);
        plan.insets.push_back(insets);
        plan.group_starts.push_back(plan.segments.size());
        plan.row_starts.emplace_back();
        std::vector<Segment>& segments = plan.segments;
        segments.push_back({plain ? entry.item->sizeHint().height() : insets.top(), false});
        segments.push_back({group.gaps.top(), true});
        int widest = plain ? entry.item->sizeHint().width() : 0;
        for (const Row& row : group.rows) {
            int text = 0;
            int padded = 0;
            int width = 0;
            bool shown = false; // a row of hidden controls takes no room, its paddings neither
            for (const Cell& cell : row.cells) {
                if (!shows(cell, entry)) {
                    continue;
                }
                const QSize natural = natural_size(cell, entry);
                text = std::max(text, natural.height());
                padded = std::max(padded, natural.height() + 2 * cell.padding);
                width += natural.width();
                shown = true;
            }
            widest = std::max(widest, width);
            const int outer = shown ? row.outer_padding : 0;
            plan.row_starts.back().push_back(segments.size());
            segments.push_back({outer, true});
            segments.push_back({padded - text, true});
            segments.push_back({text, false});
            segments.push_back({outer, true});
        }
        plan.widest_rows.push_back(widest);
        segments.push_back({group.gaps.bottom(), true});
        segments.push_back({insets.bottom(), false});
    }
    plan.group_starts.push_back(plan.segments.size());
    return plan;
}

// Paddings and gaps give way first, the ones placed last first.
void WindowGrid::give_way(Plan& plan, int height)
{
    int excess = -height;
    for (const Segment& segment : plan.segments) {
        excess += segment.need;
    }
    for (auto it = plan.segments.rbegin(); it != plan.segments.rend() && excess > 0; ++it) {
        if (it->flexible) {
            const int cut = std::min(excess, it->need);
            it->need -= cut;
            excess -= cut;
        }
    }
}

// Then each group in turn gets what it needs, or what is left; inside a group its frame comes
// first, then its rows in order.
void WindowGrid::share_height(Plan& plan, int height) const
{
    int left = height;
    for (std::size_t g = 0; g < entries.size(); ++g) {
        const std::size_t begin = plan.group_starts[g];
        const std::size_t end = plan.group_starts[g + 1];
        Segment& top = plan.segments[begin];
        Segment& bottom = plan.segments[end - 1];
        int rest = std::min(plan.need_of(g), left);
        left -= rest;
        top.given = std::min(top.need, rest);
        rest -= top.given;
        bottom.given = std::min(bottom.need, rest);
        rest -= bottom.given;
        for (std::size_t s = begin + 1; s + 1 < end; ++s) {
            plan.segments[s].given = std::min(plan.segments[s].need, rest);
            rest -= plan.segments[s].given;
        }
    }
}

// The widest row with the frame around it and the gaps beside it, or the whole width.
int WindowGrid::frame_width(const Plan& plan, std::size_t index, int area_width) const
{
    const Group& group = entries[index].group;
    const QMargins& inset = plan.insets[index];
    const int natural = inset.left() + inset.right() + group.gaps.left() + group.gaps.right() +
                        plan.widest_rows[index];
    return group.full_width ? area_width : std::min(natural, area_width);
}

void WindowGrid::place_cells(const QWidget* frame) const
{
    if (laid_out == nullptr) {
        return; // the window's own layout comes next, and places them
    }
    for (std::size_t g = 0; g < entries.size(); ++g) {
        if (entries[g].group.frame == frame) {
            place_group_cells(*laid_out, g);
        }
    }
}

// A frame's rows left to right, in the height the plan gave each.
void WindowGrid::place_group_cells(const Plan& plan, std::size_t index) const
{
    const Entry& entry = entries[index];
    const Group& group = entry.group;
    if (entry.cells == nullptr) {
        return;
    }
    // Side gaps give way to the rows' controls too.
    const QMargins& inset = plan.insets[index];
    const int width = frame_width(plan, index, laid_out_area.width());
    const int widest = plan.widest_rows[index];
    const int inner = std::max(0, width - inset.left() - inset.right());
    const int room = std::max(0, inner - widest);
    const int gap_left = std::min(group.gaps.left(), room / 2);
    const int gap_right = std::min(group.gaps.right(), room - gap_left);
    const int content_left = inset.left() + gap_left;
    const int content_right = inset.left() + inner - gap_right; // one past the last pixel

    for (std::size_t r = 0; r < group.rows.size(); ++r) {
        const std::size_t s = plan.row_starts[index][r];
        int row_top = 0;
        for (std::size_t before = plan.group_starts[index]; before <= s; ++before) {
            row_top += plan.segments[before].given;
        }
        const int row_height = plan.segments[s + 1].given + plan.segments[s + 2].given;
        int cursor = content_left;
        for (const Cell& cell : group.rows[r].cells) {
            if (!shows(cell, entry)) {
                continue;
            }
            const QSize natural = natural_size(cell, entry);
            int cell_x = cursor;
            if (cell.alignment & Qt::AlignHCenter) {
                cell_x = std::max(cursor, content_left +
                                              (content_right - content_left - natural.width()) / 2);
            }
            const int cell_width = std::clamp(content_right - cell_x, 0, natural.width());
            const int cell_height = std::min(natural.height() + 2 * cell.padding, row_height);
            const int cell_y = row_top + (row_height - cell_height) / 2;
            // The padding lies inside the control, whatever its size policy says of its height.
            cell.widget->setGeometry(cell_x, cell_y, cell_width, cell_height);
            cursor = cell_x + cell_width;
        }
    }
}

} // namespace tovrelin
