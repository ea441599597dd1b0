#pragma once

#include "generator/password_generator.h"
#include "generator/random_source.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tovrelin {

class Announcer;
class LengthSpinBox;
class SecretClipboard;
class SecretField;
class TextField;
class WindowGrid;

// The program's one window: the character classes and the length above, the password with its
// buttons below, OK and cancel at the bottom. It draws through the random source it is given,
// and copies through the clipboard it is given, which must outlive it.
// Make it with new: the cancel button and the close box delete it, and with it every control
// that held a password; the application then quits, as Qt does when its last window closes.
class PasswordWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize fixed_size{300, 329};

    PasswordWindow(std::unique_ptr<RandomSource> random, SecretClipboard& clipboard,
                   QWidget* parent = nullptr);
    ~PasswordWindow() override;

private:
    void build_options_group();
    void build_result_group();
    void build_button_strip();
    void build_length_box();
    void place_controls();
    void set_tab_order();

    void generate();
    void copy();
    void write_ok_line();
    void keep_a_class_selected(QCheckBox* changed);

    std::unique_ptr<RandomSource> random;
    PasswordGenerator generator;
    SecretClipboard& clipboard;

    WindowGrid* window_grid = nullptr;
    Announcer* announcer = nullptr;
    QGroupBox* options_group = nullptr;
    QCheckBox* uppercase_box = nullptr;
    QCheckBox* lowercase_box = nullptr;
    QCheckBox* digits_box = nullptr;
    QCheckBox* special_box = nullptr;
    std::array<QCheckBox*, 4> class_boxes{};
    TextField* special_field = nullptr;
    QLabel* length_label = nullptr;
    LengthSpinBox* length_box = nullptr;
    QGroupBox* result_group = nullptr;
    SecretField* password_field = nullptr;
    QPushButton* generate_button = nullptr;
    QPushButton* copy_button = nullptr;
    QFrame* button_strip = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;
};

} // namespace tovrelin
