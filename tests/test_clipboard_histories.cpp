#include "clipboard_keeper/clipboard_histories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using tovrelin::ClipboardHistories;

// Which programs the keeper refuses the text: a known history, unless its code names the mark,
// in its executable or in a file of its own that it has mapped (a plugin, an add-on). Programs
// and files are made here, with the mark's name in them or not.
class TestClipboardHistories : public QObject
{
    Q_OBJECT

private slots:
    void told_apart_by_program_and_code_data();
    void told_apart_by_program_and_code();
    void a_process_of_another_program_is_served();
};

namespace {

// A file in the fixture's root that holds `bytes`; its path as the process sees it.
QString make(const QTemporaryDir& root, const QString& path, const QByteArray& bytes)
{
    QFile file(root.path() + path);
    QDir().mkpath(QFileInfo(file).path());
    if (file.open(QIODevice::WriteOnly)) {
        file.write("\x7f"
                   "ELF and some code " +
                   bytes + " and more code\n");
    }
    return path;
}

} // namespace

void TestClipboardHistories::told_apart_by_program_and_code_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("program_names_it");
    QTest::addColumn<QString>("mapped"); // a file it maps, empty for none
    QTest::addColumn<bool>("mapped_names_it");
    QTest::addColumn<bool>("refused");

    const QString none;
    QTest::addRow("CopyQ before 7.1") << u"/usr/bin/copyq"_s << false << none << false << true;
    QTest::addRow("CopyQ from 7.1") << u"/usr/bin/copyq"_s << true << none << false << false;
    QTest::addRow("CopyQ, its plugin names it")
        << u"/usr/bin/copyq"_s << false
        << u"/usr/lib/x86_64-linux-gnu/copyq/plugins/libitemtext.so"_s << true << false;
    QTest::addRow("Parcellite") << u"/usr/bin/parcellite"_s << false << none << false << true;
    QTest::addRow("Diodon") << u"/usr/bin/diodon"_s << false
                            << u"/usr/lib/x86_64-linux-gnu/libdiodon.so.0"_s << false << true;
    QTest::addRow("GPaste") << u"/usr/libexec/gpaste/gpaste-daemon"_s << false
                            << u"/usr/lib/x86_64-linux-gnu/libgpaste-2.so.13"_s << false << true;
    QTest::addRow("Xfce's clipman")
        << u"/usr/bin/xfce4-clipman"_s << false << none << false << true;
    QTest::addRow("fcitx5 that ignores it")
        << u"/usr/bin/fcitx5"_s << false << u"/usr/lib/x86_64-linux-gnu/fcitx5/libclipboard.so"_s
        << false << true;
    QTest::addRow("fcitx5 whose clipboard add-on honours it")
        << u"/usr/bin/fcitx5"_s << false << u"/usr/lib/x86_64-linux-gnu/fcitx5/libclipboard.so"_s
        << true << false;
    QTest::addRow("fcitx5, the mark only in a library not its own")
        << u"/usr/bin/fcitx5"_s << false << u"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6"_s << true
        << true;
    QTest::addRow("klipper, which honours it")
        << u"/usr/bin/klipper"_s << false << none << false << false;
    QTest::addRow("a terminal") << u"/usr/bin/xterm"_s << false << none << false << false;
    QTest::addRow("xclip") << u"/usr/bin/xclip"_s << false << none << false << false;
    QTest::addRow("a program named like a history's folder")
        << u"/usr/lib/copyq/copyq-helper"_s << false << none << false << false;
}

void TestClipboardHistories::told_apart_by_program_and_code()
{
    QFETCH(QString, program);
    QFETCH(bool, program_names_it);
    QFETCH(QString, mapped);
    QFETCH(bool, mapped_names_it);
    QFETCH(bool, refused);

    QTemporaryDir root;
    const QByteArray mark = "x-kde-passwordManagerHint";
    make(root, program, program_names_it ? mark : "nothing of the kind");
    QByteArray maps = "55d0c0a00000-55d0c0a20000 r--p 00000000 fe:01 1 " + program.toUtf8() + '\n';
    if (!mapped.isEmpty()) {
        make(root, mapped, mapped_names_it ? mark : "nothing of the kind");
        maps += "7f2a10000000-7f2a10020000 r-xp 00000000 fe:01 2 " + mapped.toUtf8() + '\n';
    }
    maps += "7ffd4a1e0000-7ffd4a201000 rw-p 00000000 00:00 0 [stack]\n";
    QCOMPARE(ClipboardHistories::ignores_the_mark(program.toStdString(), maps.toStdString(),
                                                  root.path().toStdString()),
             refused);
}

// The test itself: a real process, of no history's program.
void TestClipboardHistories::a_process_of_another_program_is_served()
{
    ClipboardHistories histories;
    QVERIFY(!histories.ignores_the_mark(getpid()));
    QVERIFY(!histories.ignores_the_mark(getpid())); // looked up once, the same answer
}

QTEST_GUILESS_MAIN(TestClipboardHistories)
#include "test_clipboard_histories.moc"
