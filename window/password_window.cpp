#include "password_window.h"

#include "announcer.h"
#include "char_width.h"
#include "chinese_fonts.h"
#include "clipboard/secret_clipboard.h"
#include "icon/window_icon.h"
#include "length_spin_box.h"
#include "object_names.h"
#include "plain_frame_accessible.h"
#include "process/secure_wipe.h"
#include "process/standard_output_lines.h"
#include "secret_field.h"
#include "text_field.h"
#include "theme.h"
#include "window_grid.h"
#include "window_placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace tovrelin {

namespace {

// Under high contrast the text keeps the user's colour.
void set_text_colour(QWidget* widget, QPalette::ColorRole role, Qt::GlobalColor colour)
{
    if (!own_colours()) {
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

QGroupBox* labelled_frame(const QString& caption, const char* name, QWidget* parent)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1StringView(name));
    frame->setFont(hei_ti(11));
    return frame;
}

QPushButton* push_button(const QString& text, const char* name, int points, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setFont(hei_ti(points));
    return button;
}

// What a screen reader hears after a copy.
QString copied_notice()
{
    return u"已复制到剪贴板"_s;
}

} // namespace

PasswordWindow::PasswordWindow(std::unique_ptr<RandomSource> random_source,
                               SecretClipboard& clipboard, QWidget* parent)
    : QWidget(parent), random(std::move(random_source)), generator(*random), clipboard(clipboard)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(u"Tovrelin"_s);
    // On the primary monitor: its size places the window, from its own corner.
    QRect screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screen = primary->geometry();
    }
    move(screen.topLeft() + window_position(screen.size(), fixed_size));
    setFixedSize(fixed_size);
    window_grid = new WindowGrid(this);
    announcer = new Announcer(*this);

    options_group = labelled_frame(u"密码生成选项"_s, object_names::options_group, this);
    // The icon goes on once the options group stands in the window, before its controls.
    setWindowIcon(window_icon());
    build_options_group();
    build_result_group();
    build_button_strip();
    build_length_box();
    place_controls();
    set_tab_order();
    // The window itself holds the focus at first, so that no control has it.
    setFocus();
}

PasswordWindow::~PasswordWindow() = default;

void PasswordWindow::build_options_group()
{
    struct BoxRow
    {
        QCheckBox* PasswordWindow::*box;
        const char* name;
        QString text;
        bool ticked;
    };
    const BoxRow rows[] = {
        {&PasswordWindow::uppercase_box, object_names::uppercase_box, u"大写字母（A，B，C，...）"_s,
         true},
        {&PasswordWindow::lowercase_box, object_names::lowercase_box, u"小写字母（a，b，c，...）"_s,
         true},
        {&PasswordWindow::digits_box, object_names::digits_box, u"数字（1，2，3，...）"_s, true},
        {&PasswordWindow::special_box, object_names::special_box, u"特殊字符"_s, false},
    };
    // The boxes keep the default control size, not the caption's, in the window's own
    // family: the desktop's default family would need a CJK fallback of its own, and with it
    // another font file in memory.
    const QFont control_font = hei_ti(QApplication::font().pointSize());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto* box = new QCheckBox(rows[i].text, options_group);
        box->setObjectName(QLatin1StringView(rows[i].name));
        box->setFont(control_font);
        box->setChecked(rows[i].ticked);
        this->*rows[i].box = box;
        class_boxes[i] = box;
    }
    // On every change of state, not only a click: a screen reader's toggle action and a
    // program's setChecked() must not leave all four boxes off either.
    for (QCheckBox* box : class_boxes) {
        connect(box, &QCheckBox::toggled, this, [this, box] { keep_a_class_selected(box); });
    }

    special_field = new TextField(35, options_group);
    special_field->setObjectName(QLatin1StringView(object_names::special_field));
    special_field->setFont(kai_ti(11));
    special_field->setText(QString::fromUcs4(initial_special_text.data(),
                                             static_cast<qsizetype>(initial_special_text.size())));
    special_field->setAccessibleName(u"特殊字符"_s);
    special_field->setAccessibleDescription(u"特殊字符类别使用的字符，可以编辑"_s);

    length_label = new QLabel(u"密码长度"_s, options_group);
    length_label->setObjectName(QLatin1StringView(object_names::length_label));
    length_label->setFont(hei_ti(11));
}

void PasswordWindow::build_result_group()
{
    result_group = labelled_frame(u"生成密码结果"_s, object_names::result_group, this);

    password_field = new SecretField(39, clipboard, result_group);
    password_field->setObjectName(QLatin1StringView(object_names::password_field));
    password_field->setFont(hei_ti(15));
    password_field->setAccessibleName(u"生成的密码"_s);
    password_field->setAccessibleDescription(u"生成的密码，可以编辑和复制"_s);
    connect(password_field, &SecretField::copied, this,
            [this] { announcer->announce(copied_notice()); });

    generate_button = push_button(u"生成密码"_s, object_names::generate_button, 11, result_group);
    set_text_colour(generate_button, QPalette::ButtonText, Qt::red);
    generate_button->setAccessibleDescription(u"按所选的字符类别和长度生成新密码"_s);
    connect(generate_button, &QPushButton::clicked, this, &PasswordWindow::generate);
    copy_button = push_button(u"复制密码"_s, object_names::copy_button, 11, result_group);
    set_text_colour(copy_button, QPalette::ButtonText, Qt::blue);
    copy_button->setAccessibleDescription(u"把生成的密码复制到剪贴板"_s);
    copy_button->setEnabled(false);
    connect(copy_button, &QPushButton::clicked, this, &PasswordWindow::copy);
}

void PasswordWindow::build_button_strip()
{
    button_strip = new QFrame(this);
    button_strip->setObjectName(QLatin1StringView(object_names::button_strip));
    report_as_plain_container(*button_strip);

    ok_button = push_button(u"确 定"_s, object_names::ok_button, 15, button_strip);
    ok_button->setAccessibleDescription(u"向调用本程序的程序写一行确认信息，窗口保持打开"_s);
    connect(ok_button, &QPushButton::clicked, this, &PasswordWindow::write_ok_line);
    cancel_button = push_button(u"取 消"_s, object_names::cancel_button, 15, button_strip);
    cancel_button->setAccessibleDescription(u"关闭窗口并退出"_s);
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
}

// Made last, for the options group's last row, beside its label.
void PasswordWindow::build_length_box()
{
    length_box = new LengthSpinBox(5, options_group);
    length_box->setObjectName(QLatin1StringView(object_names::length_box));
    length_box->setFont(kai_ti(12));
    set_text_colour(length_box, QPalette::Text, Qt::red);
    length_box->setAccessibleName(u"密码长度"_s);
    length_box->setAccessibleDescription(
        u"箭头在 1 到 23 之间调整；每次调整或按回车都生成新密码"_s);
    length_label->setBuddy(length_box);
    connect(length_box, &LengthSpinBox::stepped, this, &PasswordWindow::generate);
    connect(length_box, &LengthSpinBox::return_pressed, this, &PasswordWindow::generate);
    length_box->set_text_value(u"8"_s);
}

// Rows in the order the controls were placed, each control with its inner vertical padding.
void PasswordWindow::place_controls()
{
    using Row = WindowGrid::Row;
    const QMargins group_gaps(6, 2, 6, 3);
    window_grid->add_group(
        {options_group,
         false,
         group_gaps,
         {Row{{{uppercase_box, Qt::AlignLeft, 2}}, 1}, Row{{{lowercase_box, Qt::AlignLeft, 2}}},
          Row{{{digits_box, Qt::AlignLeft, 2}}}, Row{{{special_box, Qt::AlignLeft, 3}}},
          Row{{{special_field, Qt::AlignLeft, 3}}},
          Row{{{length_label, Qt::AlignLeft, 0}, {length_box, Qt::AlignHCenter, 3}}}}});
    window_grid->add_group(
        {result_group,
         true,
         group_gaps,
         {Row{{{password_field, Qt::AlignHCenter, 4}}},
          Row{{{generate_button, Qt::AlignLeft, 3}, {copy_button, Qt::AlignLeft, 3}}}}});
    // The OK button keeps its 15 characters; the cancel button gets what is left of its 30.
    window_grid->add_group(
        {button_strip,
         false,
         QMargins(5, 5, 5, 5),
         {Row{{{ok_button, Qt::AlignLeft, 0, chars_wide(ok_button, 15)},
               {cancel_button, Qt::AlignLeft, 0, chars_wide(cancel_button, 30)}}}}});
}

// Tab runs through the options group first, the length box included.
void PasswordWindow::set_tab_order()
{
    QWidget* const order[] = {uppercase_box, lowercase_box, digits_box,     special_box,
                              special_field, length_box,    password_field, generate_button,
                              copy_button,   ok_button,     cancel_button};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void PasswordWindow::generate()
{
    copy_button->setEnabled(true);
    GenerationOptions options;
    options.classes = {uppercase_box->isChecked(), lowercase_box->isChecked(),
                       digits_box->isChecked(), special_box->isChecked()};
    options.special_text = special_field->text().toStdU32String();
    options.length_text = length_box->text_value().toStdU32String();
    GenerationResult outcome = generator.generate(options);
    const QString shown =
        outcome.kind == ResultKind::NoResult ? QString() : QString::fromStdU32String(outcome.text);
    // What a screen reader says of it: the password's length, never its text.
    QString heard;
    switch (outcome.kind) {
    case ResultKind::Password:
        heard = u"已生成新密码，共 %1 个字符"_s.arg(outcome.text.size());
        break;
    case ResultKind::Refusal:
        heard = shown;
        break;
    case ResultKind::NoResult:
        heard = u"没有生成密码，密码框已清空"_s;
        break;
    }
    // Our copies go before the field lays the text out: a million characters of UTF-32 are
    // 4 MB that the layout's peak need not carry.
    for (std::u32string* copy : {&outcome.text, &options.special_text, &options.length_text}) {
        secure_wipe(*copy);
        std::u32string().swap(*copy);
    }
    // setText, not clear() and insert(): it leaves no undo record, so Ctrl+Z in the field
    // can never bring back an earlier password.
    password_field->setText(shown);
    announcer->announce(heard);
    // Copy may be next: the clipboard readies for it after the password is shown.
    clipboard.expect_copy();
}

void PasswordWindow::copy()
{
    clipboard.put(password_field->text());
    announcer->announce(copied_notice());
}

void PasswordWindow::write_ok_line()
{
    // Whether anyone reads the line is the caller's business: a closed, broken or unread
    // standard output is ignored, and SIGPIPE is ignored from the start.
    StandardOutputLines::standard_output().write("self.copy_to_main\n");
}

// Only a box that was just switched off can need it back on; switching it on raises the guard
// once more, which then finds it on and stops.
void PasswordWindow::keep_a_class_selected(QCheckBox* changed)
{
    if (changed->isChecked()) {
        return;
    }
    for (const QCheckBox* box : class_boxes) {
        if (box->isChecked()) {
            return;
        }
    }
    changed->setChecked(true);
    // Its state is the same as before, so no screen reader would hear of it otherwise.
    announcer->announce(u"仍选中：至少要选一类字符"_s);
}

} // namespace tovrelin
