/*
 * Places a text on Qt's clipboard together with a marker format, and later recognises its own copy
 * by that same format. put() builds the data, has add_marks() complete it and places it;
 * holds_our_copy() then looks for own_mark(), so an override of one of these two hooks has to stay
 * in step with the other. Which back end runs is settled partly at compile time and, for X11, by
 * asking the running application.
 */
#include "secret_clipboard.h"

#include "secret_marks.h"

#if defined(_WIN32)
#include "windows_secret_clipboard.h"
#elif defined(TOVRELIN_CLIPBOARD_X11)
#include "keeper_clipboard.h"
#endif

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>

namespace tovrelin {

namespace {

QString from_view(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::unique_ptr<SecretClipboard> SecretClipboard::for_platform()
{
#if defined(_WIN32)
    return std::make_unique<WindowsSecretClipboard>();
#else
#if defined(TOVRELIN_CLIPBOARD_X11)
    // On XWayland too: the keeper gives the copy to the compositor itself where it can.
    if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr) {
        return std::make_unique<KeeperClipboard>();
    }
#endif
    return std::make_unique<SecretClipboard>();
#endif
}

void SecretClipboard::put(const QString& text, QClipboard::Mode mode)
{
    // There is no delete for this object because the clipboard takes ownership of it in
    // setMimeData().
    auto* data = new QMimeData;
    data->setText(text);
    // The text has to be set by now, since on macOS the mark's data is read back from it.
    add_marks(*data);
    QGuiApplication::clipboard()->setMimeData(data, mode);
    mark_placed_copy();
}

bool SecretClipboard::holds_our_copy(QClipboard::Mode mode) const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool owned =
        mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    // Data of another owner is not even fetched; null then gives false.
    const QMimeData* data = owned ? clipboard->mimeData(mode) : nullptr;
    return data != nullptr && data->hasFormat(own_mark());
}

void SecretClipboard::add_marks(QMimeData& data) const
{
#if defined(__APPLE__)
    data.setData(own_mark(), data.text().toUtf8());
#else
    data.setData(own_mark(), QByteArray(secret_marks::kde_value.data(),
                                        static_cast<qsizetype>(secret_marks::kde_value.size())));
#endif
}

QString SecretClipboard::own_mark() const
{
#if defined(__APPLE__)
    return from_view(secret_marks::macos_concealed_type);
#else
    return from_view(secret_marks::kde_type);
#endif
}

} // namespace tovrelin
