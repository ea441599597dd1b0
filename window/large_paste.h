#pragma once

#include <QClipboard>
#include <QtGlobal>

class QLineEdit;
class QMenu;
class QString;

namespace tovrelin {

// A large paste or drop goes in as one edit without undo records: Qt keeps one record a
// character, which for megabytes costs seconds and hundreds of megabytes.
namespace large_paste {

// Longer pastes skip the undo records.
inline constexpr qsizetype length = 4096;

// Pastes the clipboard's or selection's text in one edit if it is large; false leaves a smaller
// one to Qt, whose paste can be undone.
bool paste(QLineEdit& field, QClipboard::Mode mode);

// What Qt's insert does, the selection replaced and the caret after the new text, in one
// setText that also clears the undo history, which then holds nothing of what the text was.
void insert(QLineEdit& field, const QString& text);

// The paste of the field's context menu goes through paste() as well.
void route_menu(QMenu& menu, QLineEdit& field);

} // namespace large_paste

} // namespace tovrelin
