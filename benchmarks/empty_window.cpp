// The floor for start-up: an empty Qt window of Tovrelin's size and title, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tovrelin"));
    window.setFixedSize(300, 329);
    window.show();
    return app.exec();
}
