#include "clipboard/secret_clipboard.h"
#include "generator/system_random_source.h"
#include "platform/chinese_font_report.h"
#include "platform/display_failure_exit.h"
#include "platform/prepare_process.h"
#include "platform/wayland_session.h"
#include "window/password_window.h"
#include "window/theme.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    tovrelin::prepare_process();
    std::optional<tovrelin::DisplayFailureExit> display_failure_exit(std::in_place);
    QApplication app(argc, argv);
    display_failure_exit.reset();
    tovrelin::report_native_wayland();
    tovrelin::report_missing_chinese_font();
    const std::unique_ptr<tovrelin::SecretClipboard> clipboard =
        tovrelin::SecretClipboard::for_platform();
    // Ties the window to its desktop entry and icon (the Wayland app id, the X11 hint).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovrelin.Tovrelin"));

    tovrelin::apply_theme();
    // Deleted when it closes, and the application quits.
    auto* window =
        new tovrelin::PasswordWindow(std::make_unique<tovrelin::SystemRandomSource>(), *clipboard);
    window->show();
    const int status = app.exec();
    clipboard->at_close();
    return status;
}
