#include "window/pass_word.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tovrelin::PassWord pass_word;
    pass_word.window()->show();
    return app.exec();
}
