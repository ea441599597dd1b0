/*
 * Recognises actions by comparing their labels with Qt's own translations, looked up at each call
 * in the current language.
 */
#include "menu_actions.h"

#include <QLineEdit>
#include <QString>

#include <utility>

namespace tovrelin {

void name_standard_actions(QMenu& menu)
{
    const std::pair<const char*, QString> labelled[] = {{"edit-cut", QLineEdit::tr("Cu&t")},
                                                        {"edit-copy", QLineEdit::tr("&Copy")},
                                                        {"edit-paste", QLineEdit::tr("&Paste")}};
    for (QAction* action : menu.actions()) {
        // Qt may append the shortcut after a tab: "&Copy\tCtrl+C" is compared as "&Copy".
        const QString label = action->text().section(u'\t', 0, 0);
        for (const auto& [name, text] : labelled) {
            if (action->objectName().isEmpty() && label == text) {
                action->setObjectName(QLatin1StringView(name));
            }
        }
    }
}

} // namespace tovrelin
