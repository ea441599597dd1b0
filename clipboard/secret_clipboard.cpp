#include "secret_clipboard.h"

#include "secret_marks.h"

#if defined(_WIN32)
#include "windows_secret_clipboard.h"
#elif defined(TOVRELIN_CLIPBOARD_X11)
#include "wayland_data_control.h"
#include "wayland_secret_clipboard.h"
#include "x11_secret_clipboard.h"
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
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        // On XWayland, the compositor's own clipboard where it can be had.
        if (std::unique_ptr<WaylandDataControl> data_control = WaylandDataControl::connect()) {
            return std::make_unique<WaylandSecretClipboard>(x11->connection(),
                                                            std::move(data_control));
        }
        return std::make_unique<X11SecretClipboard>(x11->connection());
    }
#endif
    return std::make_unique<SecretClipboard>();
#endif
}

void SecretClipboard::put(const QString& text, QClipboard::Mode mode)
{
    auto* data = new QMimeData;
    data->setText(text);
    add_marks(*data);
    QGuiApplication::clipboard()->setMimeData(data, mode);
    mark_placed_copy();
}

bool SecretClipboard::holds_our_copy(QClipboard::Mode mode) const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool owned =
        mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    const QMimeData* data = owned ? clipboard->mimeData(mode) : nullptr;
    return data != nullptr && data->hasFormat(own_mark());
}

bool SecretClipboard::hand_over()
{
    return true; // the clipboard outlives the program by itself (macOS), or is the compositor's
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
