#pragma once

#include "generator/password_generator.h"
#include "generator/system_random_source.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tovrelin {

class LengthSpinBox;
class TextField;
class WindowLayout;

// The one window of the program, its controls and their handlers. It owns the random source
// and the generator; main() shows the window and runs the event loop.
class PassWord : public QObject
{
    Q_OBJECT

public:
    explicit PassWord(
        std::unique_ptr<RandomSource> random = std::make_unique<SystemRandomSource>());
    ~PassWord() override;

    QWidget* window() const { return random_wd; }

    // Top-left corner for a window of the given size: right of centre by 11.5 pixels and
    // 130 pixels above, halves floored. Never clamped to the screen.
    static QPoint window_position(int screen_width, int screen_height, int wd_width, int wd_height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_options_controls();
    void build_result_group();
    void build_button_strip();
    void build_length_control();
    void place_controls();

    void generate();
    void copy();
    void copy_to_main();
    void quit_random_wd();

    // Guards of the class boxes: each undoes a change that would leave no class selected.
    void check1_guard();
    void check2_guard();
    void check3_guard();
    void check4_guard();
    static void keep_one_class(QCheckBox* box, const QCheckBox* other_a, const QCheckBox* other_b,
                               const QCheckBox* other_c);

    std::unique_ptr<RandomSource> random;
    PasswordGenerator generator;

    QPointer<QWidget> random_wd;
    static constexpr int wd_width = 300;
    static constexpr int wd_height = 329;
    WindowLayout* layout = nullptr;
    QGroupBox* from_p = nullptr;
    QCheckBox* check1 = nullptr;
    QCheckBox* check2 = nullptr;
    QCheckBox* check3 = nullptr;
    QCheckBox* check4 = nullptr;
    TextField* entry = nullptr;
    QLabel* ib1 = nullptr;
    QGroupBox* from_down = nullptr;
    TextField* entry_ps = nullptr;
    QPushButton* btnp = nullptr;
    QPushButton* btn1 = nullptr;
    QFrame* from_btn = nullptr;
    QPushButton* btn2 = nullptr;
    QPushButton* btn3 = nullptr;
    LengthSpinBox* sp = nullptr;
};

} // namespace tovrelin
