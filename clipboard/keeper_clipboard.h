#pragma once

#include "keeper_process.h"
#include "secret_clipboard.h"

#include <QObject>

#include <memory>

namespace tovrelin {

// Where there is a keeper (X11, XWayland, Windows): every copy from the window goes straight to
// a tovrelin-clipboard-keeper, which owns it from then on, and the program holds no copy. A
// keeper is started ahead of the copy, so that the copy is pasteable as soon as it has the
// text; a new copy goes to a new keeper, which replaces the last. When the window closes, the
// keeper's time starts. Where no keeper can take a copy, Qt holds it while the window is open,
// one line on standard error says why, and the clipboard is emptied at the close. The primary
// selection goes the same way, to keepers of its own that let it go as the window closes.
class KeeperClipboard : public SecretClipboard
{
public:
    void put(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard) override;
    void expect_copy() override;
    // The keeper's time starts, and any copy that Qt holds goes.
    void at_close() override;

private:
    struct Keepers
    {
        std::unique_ptr<KeeperProcess> holding; // holds our copy
        std::unique_ptr<KeeperProcess> spare;   // ready for the next
    };
    Keepers& keepers_for(QClipboard::Mode mode);
    void start_spare(QClipboard::Mode mode);

    Keepers clipboard_keepers;
    Keepers primary_keepers;
    // Later work is queued against this, so that none of it runs once we have gone.
    QObject context;
};

} // namespace tovrelin
