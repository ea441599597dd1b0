// Gives a headless mutter's seat a keyboard, as a remote desktop session does, for as long as
// it runs: without one no Wayland client has the focus, and so none has the clipboard. Writes
// "started" once the session has begun, and ends it when its standard input closes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusObjectPath session;
    // mutter takes its name on the bus a little after its socket is there.
    for (int attempt = 0; attempt < 50 && session.path().isEmpty(); ++attempt) {
        const QDBusReply<QDBusObjectPath> created = bus.call(QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service,
            QStringLiteral("CreateSession")));
        if (created.isValid()) {
            session = created.value();
        } else {
            QThread::msleep(200);
        }
    }
    if (session.path().isEmpty()) {
        std::fputs("no remote desktop session\n", stderr);
        return 1;
    }
    const QDBusMessage started = bus.call(QDBusMessage::createMethodCall(
        service, session.path(), service + QStringLiteral(".Session"), QStringLiteral("Start")));
    if (started.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "the session did not start: %s\n", qPrintable(started.errorMessage()));
        return 1;
    }
    // The seat shows its keyboard once the keyboard has been used: Shift, pressed and let go.
    for (const bool pressed : {true, false}) {
        QDBusMessage key = QDBusMessage::createMethodCall(service, session.path(),
                                                          service + QStringLiteral(".Session"),
                                                          QStringLiteral("NotifyKeyboardKeycode"));
        key << 42u << pressed;
        bus.call(key);
    }
    std::puts("started");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            app.quit();
        }
    });
    return app.exec();
}
