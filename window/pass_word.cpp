#include "pass_word.h"

#include "char_width.h"
#include "chinese_fonts.h"
#include "generator/secure_wipe.h"
#include "icon/window_icon.h"
#include "length_spin_box.h"
#include "platform/standard_output_lines.h"
#include "secret_clipboard.h"
#include "text_field.h"
#include "window_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace tovrelin {

namespace {

// The special-character text that the field starts with: 32 characters, '?' twice.
constexpr char32_t initial_special_text[] = U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~";

// The window's own light colours, whatever the desktop's theme: its red and blue texts are
// chosen for a light background and would be unreadable on a dark one. The light values of
// Qt's Fusion palette, with disabled text dark enough to stay readable (4 : 1 on the buttons).
QPalette light_palette()
{
    const QColor window(239, 239, 239);
    const QColor disabled_text(118, 118, 118);
    QPalette palette(Qt::black, window, window.lighter(150), window.darker(150), window.darker(130),
                     Qt::black, Qt::white);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::Shadow, window.darker(150).darker(135));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, Qt::blue);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled_text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

void set_text_colour(QWidget* widget, QPalette::ColorRole role, Qt::GlobalColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

QGroupBox* labelled_frame(const QString& caption, QWidget* parent)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setFont(hei_ti(11));
    return frame;
}

// Ridge borders 5 pixels wide; a caption sits in the top border, at the left.
constexpr auto frame_style = R"(
QGroupBox { border: 5px ridge #b8b8b8; margin-top: 0.5em; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 3px; }
QFrame#from_btn { border: 5px ridge #b8b8b8; }
)";

} // namespace

PassWord::PassWord(std::unique_ptr<RandomSource> random_source)
    : random(std::move(random_source)), generator(*random)
{
    random_wd = new QWidget;
    random_wd->setWindowFlag(Qt::WindowStaysOnTopHint);
    random_wd->setWindowTitle(u"Tovrelin"_s);
    // For the whole application, the one window's: a palette set on the window alone gives way
    // to the desktop's once the style sheet polishes the controls.
    QApplication::setPalette(light_palette());
    random_wd->setStyleSheet(QString::fromLatin1(frame_style));
    int screen_width = 0;
    int screen_height = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        screen_width = screen->size().width();
        screen_height = screen->size().height();
    }
    random_wd->move(window_position(screen_width, screen_height, wd_width, wd_height));
    random_wd->setFixedSize(wd_width, wd_height);
    layout = new WindowLayout(random_wd);

    from_p = labelled_frame(u"密码生成选项"_s, random_wd);
    from_p->setObjectName(u"from_p"_s);
    // The icon goes on once the options group stands in the window, before its controls.
    random_wd->setWindowIcon(window_icon());
    build_options_controls();
    build_result_group();
    build_button_strip();
    build_length_control();
    place_controls();

    random_wd->installEventFilter(this);

    // Tab runs through the options group first, the length control included.
    QWidget* const tab_order[] = {check1,   check2, check3, check4, entry, sp,
                                  entry_ps, btnp,   btn1,   btn2,   btn3};
    for (std::size_t i = 1; i < std::size(tab_order); ++i) {
        QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);
    }
    // The window itself holds the focus at first, so that no control has it.
    random_wd->setFocus();
}

void PassWord::build_options_controls()
{
    struct BoxRow
    {
        QCheckBox* PassWord::*box;
        const char* name;
        QString text;
        bool ticked;
        void (PassWord::*guard)();
    };
    const BoxRow rows[] = {
        {&PassWord::check1, "check1", u"大写字母（A，B，C，...）"_s, true, &PassWord::check1_guard},
        {&PassWord::check2, "check2", u"小写字母（a，b，c，...）"_s, true, &PassWord::check2_guard},
        {&PassWord::check3, "check3", u"数字（1，2，3，...）"_s, true, &PassWord::check3_guard},
        {&PassWord::check4, "check4", u"特殊字符"_s, false, &PassWord::check4_guard},
    };
    // The boxes keep the default control size, not the caption's, in the window's own
    // family: the desktop's default family would need a CJK fallback of its own, and with it
    // another font file in memory.
    const QFont control_font = hei_ti(QApplication::font().pointSize());
    for (const BoxRow& row : rows) {
        auto* box = new QCheckBox(row.text, from_p);
        box->setObjectName(QString::fromLatin1(row.name));
        box->setFont(control_font);
        box->setChecked(row.ticked);
        this->*row.box = box;
    }
    // On every change of state, not only a click: a screen reader's toggle action and a
    // program's setChecked() must not leave all four boxes off either.
    for (const BoxRow& row : rows) {
        connect(this->*row.box, &QCheckBox::toggled, this, row.guard);
    }

    entry = new TextField(35, from_p);
    entry->setObjectName(u"entry"_s);
    entry->setFont(kai_ti(11));
    entry->setText(QString::fromUcs4(initial_special_text));
    entry->setAccessibleName(u"特殊字符"_s);
    entry->setAccessibleDescription(u"特殊字符类别使用的字符，可以编辑"_s);

    ib1 = new QLabel(u"密码长度"_s, from_p);
    ib1->setObjectName(u"ib1"_s);
    ib1->setFont(hei_ti(11));
}

void PassWord::build_result_group()
{
    from_down = labelled_frame(u"生成密码结果"_s, random_wd);
    from_down->setObjectName(u"from_down"_s);

    entry_ps = new TextField(39, from_down);
    entry_ps->setObjectName(u"entry_ps"_s);
    entry_ps->setFont(hei_ti(15));
    entry_ps->set_secret(true);
    entry_ps->setAccessibleName(u"生成的密码"_s);
    entry_ps->setAccessibleDescription(u"生成的密码，可以编辑和复制"_s);

    btnp = new QPushButton(u"生成密码"_s, from_down);
    btnp->setObjectName(u"btnp"_s);
    btnp->setFont(hei_ti(11));
    set_text_colour(btnp, QPalette::ButtonText, Qt::red);
    btnp->setAccessibleDescription(u"按所选的字符类别和长度生成新密码"_s);
    connect(btnp, &QPushButton::clicked, this, &PassWord::generate);
    btn1 = new QPushButton(u"复制密码"_s, from_down);
    btn1->setObjectName(u"btn1"_s);
    btn1->setFont(hei_ti(11));
    set_text_colour(btn1, QPalette::ButtonText, Qt::blue);
    btn1->setAccessibleDescription(u"把生成的密码复制到剪贴板"_s);
    btn1->setEnabled(false);
    connect(btn1, &QPushButton::clicked, this, &PassWord::copy);
}

void PassWord::build_button_strip()
{
    from_btn = new QFrame(random_wd);
    from_btn->setObjectName(u"from_btn"_s);

    btn2 = new QPushButton(u"确 定"_s, from_btn);
    btn2->setObjectName(u"btn2"_s);
    btn2->setFont(hei_ti(15));
    btn2->setAccessibleDescription(u"向调用本程序的程序写一行确认信息，窗口保持打开"_s);
    connect(btn2, &QPushButton::clicked, this, &PassWord::copy_to_main);
    btn3 = new QPushButton(u"取 消"_s, from_btn);
    btn3->setObjectName(u"btn3"_s);
    btn3->setFont(hei_ti(15));
    btn3->setAccessibleDescription(u"关闭窗口并退出"_s);
    connect(btn3, &QPushButton::clicked, this, &PassWord::quit_random_wd);
}

// Made last, for the options group's last row, beside its label.
void PassWord::build_length_control()
{
    sp = new LengthSpinBox(5, from_p);
    sp->setObjectName(u"sp"_s);
    sp->setFont(kai_ti(12));
    set_text_colour(sp, QPalette::Text, Qt::red);
    sp->setAccessibleName(u"密码长度"_s);
    sp->setAccessibleDescription(u"箭头在 1 到 23 之间调整；每次调整或按回车都生成新密码"_s);
    ib1->setBuddy(sp);
    connect(sp, &LengthSpinBox::stepped, this, &PassWord::generate);
    connect(sp, &LengthSpinBox::return_pressed, this, &PassWord::generate);
    sp->set_text_value(u"8"_s);
}

// Rows in the order the controls were placed, each control with its inner vertical padding.
void PassWord::place_controls()
{
    using Row = WindowLayout::Row;
    const QMargins group_gaps(6, 2, 6, 3);
    layout->add_group({from_p,
                       false,
                       group_gaps,
                       {Row{{{check1, Qt::AlignLeft, 2}}, 1}, Row{{{check2, Qt::AlignLeft, 2}}},
                        Row{{{check3, Qt::AlignLeft, 2}}}, Row{{{check4, Qt::AlignLeft, 3}}},
                        Row{{{entry, Qt::AlignLeft, 3}}},
                        Row{{{ib1, Qt::AlignLeft, 0}, {sp, Qt::AlignHCenter, 3}}}}});
    layout->add_group({from_down,
                       true,
                       group_gaps,
                       {Row{{{entry_ps, Qt::AlignHCenter, 4}}},
                        Row{{{btnp, Qt::AlignLeft, 3}, {btn1, Qt::AlignLeft, 3}}}}});
    // The OK button keeps its 15 characters; the cancel button gets what is left of its 30.
    layout->add_group({from_btn,
                       false,
                       QMargins(5, 5, 5, 5),
                       {Row{{{btn2, Qt::AlignLeft, 0, chars_wide(btn2, 15)},
                             {btn3, Qt::AlignLeft, 0, chars_wide(btn3, 30)}}}}});
}

PassWord::~PassWord()
{
    delete random_wd;
}

QPoint PassWord::window_position(int screen_width, int screen_height, int wd_width, int wd_height)
{
    const auto floor_half = [](int value) { return value / 2 - (value < 0 && value % 2 != 0); };
    return {floor_half(screen_width - wd_width + 23), floor_half(screen_height - wd_height - 260)};
}

bool PassWord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == random_wd && event->type() == QEvent::Close) {
        quit_random_wd();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PassWord::generate()
{
    btn1->setEnabled(true);
    GenerationOptions options;
    options.chVarUp = check1->isChecked() ? 1 : 0;
    options.chVarLo = check2->isChecked() ? 1 : 0;
    options.chVarUn = check3->isChecked() ? 1 : 0;
    options.chVarSp = check4->isChecked() ? 1 : 0;
    options.special_text = entry->text().toStdU32String();
    options.length_text = sp->text_value().toStdU32String();
    GenerationResult outcome = generator.generate(options);
    const QString shown =
        outcome.kind == ResultKind::NoResult ? QString() : QString::fromStdU32String(outcome.text);
    // Our copies go before the field lays the text out: a million characters of UTF-32 are
    // 4 MB that the layout's peak need not carry.
    for (std::u32string* copy : {&outcome.text, &options.special_text, &options.length_text}) {
        secure_wipe(*copy);
        std::u32string().swap(*copy);
    }
    // setText, not clear() and insert(): it leaves no undo record, so Ctrl+Z in the field
    // can never bring back an earlier password.
    entry_ps->setText(shown);
}

void PassWord::copy()
{
    put_secret(entry_ps->text());
    // Safe to re-enter here: nothing of this handler runs after it, and a close handled
    // inside only schedules the window's deletion.
    QCoreApplication::processEvents();
}

void PassWord::copy_to_main()
{
    // Whether anyone reads the line is the caller's business: a closed, broken or unread
    // standard output is ignored, and SIGPIPE is ignored from the start (main).
    StandardOutputLines::standard_output().write("self.copy_to_main\n");
}

void PassWord::quit_random_wd()
{
    // Deleted once control is back in the event loop: this may run inside the window's own
    // close event or a button's click.
    random_wd->hide();
    random_wd->deleteLater();
    QCoreApplication::quit();
}

void PassWord::keep_one_class(QCheckBox* box, const QCheckBox* other_a, const QCheckBox* other_b,
                              const QCheckBox* other_c)
{
    // Only a box that was just switched off can need it back on; switching it on raises the
    // guard once more, which then finds it on and stops.
    if (!box->isChecked() && !other_a->isChecked() && !other_b->isChecked() &&
        !other_c->isChecked()) {
        box->setChecked(true);
    }
}

void PassWord::check1_guard()
{
    keep_one_class(check1, check2, check3, check4);
}

void PassWord::check2_guard()
{
    keep_one_class(check2, check1, check3, check4);
}

void PassWord::check3_guard()
{
    keep_one_class(check3, check1, check2, check4);
}

void PassWord::check4_guard()
{
    keep_one_class(check4, check1, check2, check3);
}

} // namespace tovrelin
