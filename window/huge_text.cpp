#include "huge_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace tovrelin::huge_text {

// No echo is Qt's own mode in which the text is kept, edited and reported but not laid out.
void fit_mode(QLineEdit& field, qsizetype text_length)
{
    const QLineEdit::EchoMode wanted = text_length > length ? QLineEdit::NoEcho : QLineEdit::Normal;
    if (field.echoMode() != wanted) {
        field.setEchoMode(wanted);
    }
}

bool unlaid(const QLineEdit& field)
{
    return field.echoMode() == QLineEdit::NoEcho;
}

// Qt's own paint measures the whole text on every call, laid out or not.
void paint(const QLineEdit& field, QPainter& painter, const QStyleOptionFrame& frame)
{
    const QStyle* style = field.style();
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, &field);
    const QRect area = style->subElementRect(QStyle::SE_LineEditContents, &frame, &field)
                           .marginsRemoved(field.textMargins())
                           .adjusted(2, 0, -2, 0); // Qt's own margin inside the frame
    painter.setClipRect(area);
    const QFontMetrics metrics = field.fontMetrics();
    const qsizetype shown = area.width() / std::max(1, metrics.averageCharWidth()) * 2 + 2;
    painter.setPen(field.palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(field.text().left(shown), Qt::ElideRight, area.width()));
}

} // namespace tovrelin::huge_text
