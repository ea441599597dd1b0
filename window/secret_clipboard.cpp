#include "secret_clipboard.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace tovrelin {

void put_secret(const QString& text, QClipboard::Mode mode)
{
    auto* data = new QMimeData;
    data->setText(text);
#if defined(Q_OS_MACOS)
    data->setData(u"application/x-nspasteboard-concealed-type"_s, text.toUtf8());
#elif defined(Q_OS_WIN)
    const QByteArray off(4, '\0'); // a DWORD 0
    data->setData(u"ExcludeClipboardContentFromMonitorProcessing"_s, QByteArray(1, '1'));
    data->setData(u"application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""_s, off);
    data->setData(u"application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""_s, off);
#else
    data->setData(u"x-kde-passwordManagerHint"_s, QByteArrayLiteral("secret"));
#endif
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

} // namespace tovrelin
