#pragma once

#include <QFontMetrics>
#include <QWidget>

namespace tovrelin {

// Width of n characters in the widget's font, Tk's way: n times the width of the digit zero.
inline int chars_wide(const QWidget* widget, int n)
{
    return QFontMetrics(widget->font()).horizontalAdvance(u'0') * n;
}

} // namespace tovrelin
