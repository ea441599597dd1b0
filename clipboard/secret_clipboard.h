#pragma once

#include <QClipboard>
#include <QString>

#include <memory>

class QMimeData;

namespace tovrelin {

// The clipboard as the program uses it, one per application: a password goes on it marked as
// a secret, so that clipboard histories and cloud clipboards that honour the marks leave it
// out; where there is a keeper, tovrelin-clipboard-keeper owns every copy from the moment it is
// made, keeps it pasteable for a limited time after the window has closed and then empties the
// clipboard. No clipboard manager is ever handed the password to keep.
//
// This class is the plain back end, for platforms where Qt's clipboard is all there is
// (macOS, native Wayland, the offscreen platform): its marks go with the text through Qt. It is
// also what the others fall back on. for_platform() picks the back end once; tests may hand the
// window one of their own.
class SecretClipboard
{
public:
    // The keeper's where Qt runs on X11 (XWayland included) and on Windows, this one elsewhere.
    // Make it after the application, and let it go before the application does.
    static std::unique_ptr<SecretClipboard> for_platform();

    SecretClipboard() = default;
    virtual ~SecretClipboard() = default;
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;

    // Puts text on the clipboard or the selection as plain text with the platform's marks.
    virtual void put(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard);

    // A copy may come soon (the window has a password to show): whatever a copy needs is made
    // ready beforehand.
    virtual void expect_copy() {}

    // After the event loop, while the application lives: what is kept past the window is
    // handed on, and what is not goes. Nothing here: the platform's clipboard keeps the copy
    // by itself (macOS), or the compositor does.
    virtual void at_close() {}

protected:
    // Whether Qt's clipboard or selection still holds a copy that put() made.
    bool holds_our_copy(QClipboard::Mode mode) const;

    // The marks that go with the text through Qt; the first is how our copy is known.
    virtual void add_marks(QMimeData& data) const;
    // The marks that Qt cannot carry, set beside its data once it has placed it.
    virtual void mark_placed_copy() {}
    // The format by which our copy is known.
    virtual QString own_mark() const;
};

} // namespace tovrelin
