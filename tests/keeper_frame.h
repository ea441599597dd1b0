#pragma once

#include <QByteArray>

// A text as the program hands it to a keeper: its size in digits, a line feed, the text.
inline QByteArray keeper_frame(const QByteArray& text)
{
    return QByteArray::number(text.size()) + '\n' + text;
}
