// A native Wayland app of the kind people paste into: one small window, which the compositor
// focuses as it opens, on Qt's Wayland platform. It writes "focused" once it has the keyboard
// focus (the clipboard is a focused client's only), and for each line on its standard input one
// line with the clipboard's offered types and one with its text:
//   types TYPE TYPE...
//   text TEXT
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("paster"));
    window.resize(200, 120);
    window.show();
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [](QWindow* focused) {
        if (focused != nullptr) {
            std::puts("focused");
            std::fflush(stdout);
        }
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char line[256];
        if (read(STDIN_FILENO, line, sizeof line) <= 0) {
            app.quit();
            return;
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QStringList types = data != nullptr ? data->formats() : QStringList();
        const QString text = data != nullptr ? data->text() : QString();
        std::printf("types %s\ntext %s\n", qPrintable(types.join(u' ')), qPrintable(text));
        std::fflush(stdout);
    });
    return app.exec();
}
