#pragma once

class QLineEdit;
class QMenu;

namespace tovrelin {

// The text of a secret field (the password) leaves it only marked as a secret: copy, cut and
// the selection all go through put_secret.
namespace secret_copies {

// The selection, marked, to the clipboard; cut() also removes it from the field.
void copy(QLineEdit& field);
void cut(QLineEdit& field);

// Qt has just put the selection on the primary selection, unmarked; the mark goes on before
// the event loop can answer anyone who asks for it.
void publish_selection(QLineEdit& field);

// The copy and cut of the field's context menu go through copy() and cut().
void route_menu(QMenu& menu, QLineEdit& field);

} // namespace secret_copies

} // namespace tovrelin
