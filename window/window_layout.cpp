#include "window_layout.h"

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

int natural_width(const WindowLayout::Cell& cell)
{
    return cell.width > 0 ? cell.width : cell.widget->sizeHint().width();
}

int natural_height(const WindowLayout::Cell& cell)
{
    return cell.widget->sizeHint().height();
}

} // namespace

WindowLayout::WindowLayout(QWidget* window) : QLayout(window)
{
    setSizeConstraint(QLayout::SetNoConstraint);
    setContentsMargins(0, 0, 0, 0);
}

void WindowLayout::add_group(Group group)
{
    groups.push_back(std::move(group));
    invalidate();
}

QSize WindowLayout::sizeHint() const
{
    return parentWidget() ? parentWidget()->size() : QSize();
}

void WindowLayout::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);

    // Every stretch of height in placement order, with the index of each row's first one.
    std::vector<Segment> segments;
    std::vector<std::vector<std::size_t>> row_starts(groups.size());
    std::vector<std::size_t> group_starts;
    std::vector<QMargins> insets;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        insets.push_back(frame_insets(group.frame));
        group_starts.push_back(segments.size());
        segments.push_back({insets.back().top(), false});
        segments.push_back({group.gaps.top(), true});
        for (const Row& row : group.rows) {
            int text = 0;
            int padded = 0;
            for (const Cell& cell : row.cells) {
                text = std::max(text, natural_height(cell));
                padded = std::max(padded, natural_height(cell) + 2 * cell.padding);
            }
            row_starts[g].push_back(segments.size());
            segments.push_back({row.outer_padding, true});
            segments.push_back({padded - text, true});
            segments.push_back({text, false});
            segments.push_back({row.outer_padding, true});
        }
        segments.push_back({group.gaps.bottom(), true});
        segments.push_back({insets.back().bottom(), false});
    }
    group_starts.push_back(segments.size());

    // Paddings and gaps give way first, the ones placed last first ...
    int excess = -area.height();
    for (const Segment& segment : segments) {
        excess += segment.need;
    }
    for (auto it = segments.rbegin(); it != segments.rend() && excess > 0; ++it) {
        if (it->flexible) {
            const int cut = std::min(excess, it->need);
            it->need -= cut;
            excess -= cut;
        }
    }
    // ... then each group in turn gets what it needs, or what is left; inside a group its frame
    // comes first, then its rows in order.
    int left = area.height();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Segment& top = segments[group_starts[g]];
        Segment& bottom = segments[group_starts[g + 1] - 1];
        int need = 0;
        for (std::size_t s = group_starts[g]; s < group_starts[g + 1]; ++s) {
            need += segments[s].need;
        }
        int rest = std::min(need, left);
        left -= rest;
        top.given = std::min(top.need, rest);
        rest -= top.given;
        bottom.given = std::min(bottom.need, rest);
        rest -= bottom.given;
        for (std::size_t s = group_starts[g] + 1; s + 1 < group_starts[g + 1]; ++s) {
            segments[s].given = std::min(segments[s].need, rest);
            rest -= segments[s].given;
        }
    }

    int y = area.top();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        int height = 0;
        for (std::size_t s = group_starts[g]; s < group_starts[g + 1]; ++s) {
            height += segments[s].given;
        }
        if (g + 1 == groups.size() && g > 0) {
            y = area.bottom() + 1 - height; // pinned to the bottom edge
        }

        // Width: the widest row with the frame around it, or the whole window.
        const QMargins& inset = insets[g];
        int widest = 0;
        for (const Row& row : group.rows) {
            int width = 0;
            for (const Cell& cell : row.cells) {
                width += natural_width(cell);
            }
            widest = std::max(widest, width);
        }
        const int natural =
            inset.left() + inset.right() + group.gaps.left() + group.gaps.right() + widest;
        const int width = group.full_width ? area.width() : std::min(natural, area.width());
        const int x = area.left() + (area.width() - width) / 2;
        group.frame->setGeometry(x, y, width, height);

        // Side gaps give way to the rows' controls too.
        const int inner = std::max(0, width - inset.left() - inset.right());
        const int room = std::max(0, inner - widest);
        const int gap_left = std::min(group.gaps.left(), room / 2);
        const int gap_right = std::min(group.gaps.right(), room - gap_left);
        const int content_left = inset.left() + gap_left;
        const int content_right = inset.left() + inner - gap_right; // one past the last pixel

        for (std::size_t r = 0; r < group.rows.size(); ++r) {
            const std::size_t s = row_starts[g][r];
            int row_top = 0;
            for (std::size_t before = group_starts[g]; before <= s; ++before) {
                row_top += segments[before].given;
            }
            const int row_height = segments[s + 1].given + segments[s + 2].given;
            int cursor = content_left;
            for (const Cell& cell : group.rows[r].cells) {
                const int wanted = natural_width(cell);
                int cell_x = cursor;
                if (cell.alignment & Qt::AlignHCenter) {
                    cell_x = std::max(cursor,
                                      content_left + (content_right - content_left - wanted) / 2);
                }
                const int cell_width = std::clamp(content_right - cell_x, 0, wanted);
                const int cell_height =
                    std::min(natural_height(cell) + 2 * cell.padding, row_height);
                const int cell_y = row_top + (row_height - cell_height) / 2;
                cell.widget->setGeometry(cell_x, cell_y, cell_width, cell_height);
                cursor = cell_x + cell_width;
            }
        }
        y += height;
    }
}

void WindowLayout::addItem(QLayoutItem* item)
{
    // Everything is placed through add_group; a stray item is not kept.
    delete item;
}

QLayoutItem* WindowLayout::itemAt(int /*index*/) const
{
    return nullptr;
}

QLayoutItem* WindowLayout::takeAt(int /*index*/)
{
    return nullptr;
}

int WindowLayout::count() const
{
    return 0;
}

} // namespace tovrelin
