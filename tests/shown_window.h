#pragma once

#include "clipboard/secret_clipboard.h"
#include "generator/random_source.h"
#include "generator/system_random_source.h"
#include "window/password_window.h"
#include "window/theme.h"

#include <QPointer>
#include <QString>
#include <QTest>

#include <memory>
#include <utility>

// The window as the program sets it up: the theme, the platform's clipboard (or one the test
// scripts), the window on a random source, shown. Closing the window deletes it, as in the
// program; a window still open goes with the fixture. Tests and benchmarks alike.
class ShownWindow
{
public:
    enum class Theme
    {
        AsTheSystemAsks, // high contrast where the system asks for it, as the program does
        Light,
        HighContrast,
        Unchanged // the theme already applied stays
    };

    explicit ShownWindow(std::unique_ptr<tovrelin::RandomSource> random =
                             std::make_unique<tovrelin::SystemRandomSource>(),
                         Theme theme = Theme::AsTheSystemAsks,
                         std::unique_ptr<tovrelin::SecretClipboard> given_clipboard = nullptr)
        : clipboard(given_clipboard ? std::move(given_clipboard)
                                    : tovrelin::SecretClipboard::for_platform())
    {
        switch (theme) {
        case Theme::AsTheSystemAsks:
            tovrelin::apply_theme();
            break;
        case Theme::Light:
            tovrelin::apply_theme(false);
            break;
        case Theme::HighContrast:
            tovrelin::apply_theme(true);
            break;
        case Theme::Unchanged:
            break;
        }
        top = new tovrelin::PasswordWindow(std::move(random), *clipboard);
        top->show();
    }
    ~ShownWindow() { delete top; }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    // Whether it is on the screen, waiting as long as Qt Test waits.
    [[nodiscard]] bool exposed() const { return QTest::qWaitForWindowExposed(top); }

    template <typename T = QWidget> T* find(const char* name) const
    {
        return top->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<tovrelin::SecretClipboard> clipboard;
    QPointer<tovrelin::PasswordWindow> top;
};
