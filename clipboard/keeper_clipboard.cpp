#include "keeper_clipboard.h"

#include "process/secure_wipe.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <string>

namespace tovrelin {

namespace {

KeeperProcess::Selection selection_of(QClipboard::Mode mode)
{
    return mode == QClipboard::Clipboard ? KeeperProcess::Selection::Clipboard
                                         : KeeperProcess::Selection::Primary;
}

} // namespace

KeeperClipboard::Keepers& KeeperClipboard::keepers_for(QClipboard::Mode mode)
{
    return mode == QClipboard::Clipboard ? clipboard_keepers : primary_keepers;
}

void KeeperClipboard::at_close()
{
    for (Keepers* keepers : {&clipboard_keepers, &primary_keepers}) {
        keepers->holding.reset();
        keepers->spare.reset();
    }
    // Qt would offer what it still owns to a clipboard manager as it ends.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (holds_our_copy(QClipboard::Clipboard)) {
        clipboard->clear(QClipboard::Clipboard);
    }
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
}

void KeeperClipboard::start_spare(QClipboard::Mode mode)
{
    Keepers& keepers = keepers_for(mode);
    if (!keepers.spare) {
        std::string failure;
        keepers.spare = KeeperProcess::start(selection_of(mode), failure);
    }
}

void KeeperClipboard::expect_copy()
{
    start_spare(QClipboard::Clipboard);
}

void KeeperClipboard::put(const QString& text, QClipboard::Mode mode)
{
    if (mode == QClipboard::FindBuffer) {
        SecretClipboard::put(text, mode);
        return;
    }
    Keepers& keepers = keepers_for(mode);
    std::string failure;
    if (!keepers.spare) {
        keepers.spare = KeeperProcess::start(selection_of(mode), failure);
    }
    QByteArray utf8 = text.toUtf8();
    const bool handed =
        keepers.spare &&
        keepers.spare->hand({utf8.constData(), static_cast<std::size_t>(utf8.size())}, failure);
    secure_wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (handed) {
        // The last keeper was replaced by this one's copy, and ends as its input does.
        keepers.holding = std::move(keepers.spare);
        // The next one starts once this copy is pasteable, not in its way.
        QTimer::singleShot(0, &context, [this, mode] { start_spare(mode); });
        return;
    }
    keepers.spare.reset();
    keepers.holding.reset();
    // Select to paste changes with every selection: said once, at the copy that matters.
    if (mode == QClipboard::Clipboard) {
        std::fprintf(stderr,
                     "tovrelin: the clipboard keeper could not take the copy (%s), so the "
                     "password stays on the clipboard only while the window is open\n",
                     failure.c_str());
    }
    SecretClipboard::put(text, mode);
}

} // namespace tovrelin
