#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>

namespace tovrelin {

// Newer Qt names the actions of a line edit's standard context menu ("edit-cut", "edit-copy",
// "edit-paste"); Qt 6.4 only labels them, in the user's language. Names those it left unnamed,
// by their labels, so that they are found by name alone.
void name_standard_actions(QMenu& menu);

// Gives the named action of the menu a new handler in place of Qt's own.
template <typename Handler>
void reroute_menu_action(QMenu& menu, const char* name, QObject& field, Handler handler)
{
    if (auto* action = menu.findChild<QAction*>(QLatin1StringView(name))) {
        QObject::disconnect(action, &QAction::triggered, &field, nullptr);
        QObject::connect(action, &QAction::triggered, &field, handler);
    }
}

} // namespace tovrelin
