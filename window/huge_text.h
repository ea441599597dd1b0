#pragma once

#include <QtGlobal>

class QLineEdit;
class QPainter;
class QStyleOptionFrame;

namespace tovrelin {

// A huge text is not laid out: Qt would shape all of it on every change and every repaint,
// seconds and hundreds of megabytes for ten million characters. Such a field shows the start
// of its text, drawn here without a caret, and keeps the whole text for whoever reads or edits
// it.
namespace huge_text {

// Longer texts are not laid out; the longest password still is.
inline constexpr qsizetype length = 1'000'000;

// Puts the field in the mode for a text of this length: call before the text goes in, since in
// the normal mode setText alone would lay all of it out.
void fit_mode(QLineEdit& field, qsizetype text_length);

// Whether the field is in the mode for a huge text, and paints it itself.
bool unlaid(const QLineEdit& field);

// The frame, and the start of the text, as much as the field can show of it.
void paint(const QLineEdit& field, QPainter& painter, const QStyleOptionFrame& frame);

} // namespace huge_text

} // namespace tovrelin
