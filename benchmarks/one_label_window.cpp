// A second floor for start-up: a window of Tovrelin's size with one line of 黑体 text, so that
// the cost of opening a CJK font is in the floor too.
#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("密码生成选项"));
    window.setFont(QFont(QStringLiteral("黑体"), 11));
    window.setWindowTitle(QStringLiteral("Tovrelin"));
    window.setFixedSize(300, 329);
    window.show();
    return app.exec();
}
