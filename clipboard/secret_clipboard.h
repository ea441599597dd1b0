#pragma once

#include <QClipboard>
#include <QString>

#include <memory>

class QMimeData;

namespace tovrelin {

// The clipboard as the program uses it, one per application: a password goes on it marked as
// a secret, so that clipboard histories and cloud clipboards that honour the marks leave it
// out, and when the window has closed a copy still there is handed over to
// tovrelin-clipboard-keeper, which keeps it pasteable for a limited time and then empties the
// clipboard. No clipboard manager is ever handed the password to keep.
//
// This class is the plain back end, for platforms where Qt's clipboard is all there is
// (macOS, native Wayland, the offscreen platform): its marks go with the text through Qt and
// nothing is handed over. for_platform() picks the back end once; tests may hand the window
// one of their own.
class SecretClipboard
{
public:
    // The X11 one where Qt runs on X11 (the Wayland one on XWayland where the compositor has
    // data control), the Windows one on Windows, this one elsewhere. Make it after the
    // application.
    static std::unique_ptr<SecretClipboard> for_platform();

    SecretClipboard() = default;
    virtual ~SecretClipboard() = default;
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;

    // Puts text on the clipboard or the selection as plain text with the platform's marks.
    virtual void put(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard);

    // Whether the clipboard or the selection still holds a copy that put() made.
    virtual bool holds_our_copy(QClipboard::Mode mode = QClipboard::Clipboard) const;

    // After the event loop, while the application lives: our copy goes to the keeper, or, where
    // the keeper cannot take it, is removed. False when Qt still believes it owns the password
    // that the keeper now holds: its own end would then offer it to a clipboard manager, so the
    // program must end without it.
    [[nodiscard]] virtual bool hand_over();

protected:
    // The marks that go with the text through Qt; the first is how our copy is known.
    virtual void add_marks(QMimeData& data) const;
    // The marks that Qt cannot carry, set beside its data once it has placed it.
    virtual void mark_placed_copy() {}
    // The format by which our copy is known.
    virtual QString own_mark() const;
};

} // namespace tovrelin
