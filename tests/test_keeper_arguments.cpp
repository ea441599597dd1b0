/*
 * Checks the keeper's time at its entry points: the parser for a typed argument, the refusal the
 * built program gives, and the rule for the environment variable. Each test runs once per row of
 * its `_data` function, which must declare columns with the names and types that QFETCH asks for.
 * The parser and the environment rule are called directly, while refusals start a process and look
 * at its exit code and both output streams. No state passes between rows.
 */
#include "clipboard/keep_seconds.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTest>

#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using tovrelin::keep_seconds_for;
using tovrelin::longest_keep_seconds;
using tovrelin::parse_keep_seconds;

// The keeper's one argument, SECONDS: read exactly, or refused with a word that says why.
class TestKeeperArguments : public QObject
{
    Q_OBJECT

private slots:
    void reads_seconds_data();
    void reads_seconds();
    void refuses_what_it_cannot_read_data();
    void refuses_what_it_cannot_read();
    void environment_only_shortens_the_time_data();
    void environment_only_shortens_the_time();
};

void TestKeeperArguments::reads_seconds_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("seconds"); // 0: refused

    QTest::addRow("the default") << u"120"_s << 120;
    QTest::addRow("one") << u"1"_s << 1;
    QTest::addRow("leading zeros") << u"007"_s << 7;
    // The limit itself is accepted; the row "past a day" refuses the next second.
    QTest::addRow("a day") << QString::number(longest_keep_seconds) << longest_keep_seconds;

    QTest::addRow("empty") << QString() << 0;
    QTest::addRow("zero") << u"0"_s << 0;
    QTest::addRow("past a day") << QString::number(longest_keep_seconds + 1) << 0;
    // This is 2^32 + 120: cut to 32 bits it would pass for 120 seconds, so the overflow has to be
    // noticed.
    QTest::addRow("past int") << u"4294967416"_s << 0;
    QTest::addRow("negative") << u"-5"_s << 0;
    QTest::addRow("plus sign") << u"+5"_s << 0;
    QTest::addRow("space before") << u" 5"_s << 0;
    QTest::addRow("unit after") << u"5s"_s << 0;
    QTest::addRow("decimal point") << u"1.5"_s << 0;
    QTest::addRow("word") << u"abc"_s << 0;
}

void TestKeeperArguments::reads_seconds()
{
    QFETCH(QString, argument);
    QFETCH(int, seconds);
    const std::optional<int> parsed = parse_keep_seconds(argument.toStdString());
    // An empty optional turns into 0, the table's mark for a refusal: "5s" compares 0 with 0,
    // "007" compares 7 with 7.
    QCOMPARE(parsed.value_or(0), seconds);
}

void TestKeeperArguments::refuses_what_it_cannot_read_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    QTest::addRow("a word") << QStringList{u"abc"_s} << u"not 'abc'"_s;
    QTest::addRow("zero") << QStringList{u"0"_s} << u"not '0'"_s;
    // Either argument would be accepted alone, so it is their number that is refused.
    QTest::addRow("two arguments") << QStringList{u"1"_s, u"2"_s}
                                   << u"usage: tovrelin-clipboard-keeper [SECONDS | --primary]"_s;
}

// The real program, before it reads its text or looks for a display.
void TestKeeperArguments::refuses_what_it_cannot_read()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QProcess keeper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    keeper.setProcessEnvironment(environment);
    keeper.start(QString::fromUtf8(TOVRELIN_KEEPER), arguments);
    // The child's input ends at once, so a keeper that went on to read its text would not wait for
    // this test.
    keeper.closeWriteChannel();
    QVERIFY(keeper.waitForFinished(10'000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(keeper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(keeper.exitCode(), 2);
    QVERIFY2(QString::fromUtf8(keeper.readAllStandardError()).contains(says), qPrintable(says));
    QCOMPARE(keeper.readAllStandardOutput(), QByteArray());
}

void TestKeeperArguments::environment_only_shortens_the_time_data()
{
    QTest::addColumn<QByteArray>("variable"); // null: not set
    QTest::addColumn<int>("seconds");

    QTest::addRow("not set") << QByteArray() << 120;
    QTest::addRow("shorter") << QByteArray("3") << 3;
    QTest::addRow("the default") << QByteArray("120") << 120;
    // The parser takes up to a day, but here anything above 120 falls back to 120.
    QTest::addRow("longer") << QByteArray("121") << 120;
    QTest::addRow("a day") << QByteArray("86400") << 120;
    QTest::addRow("zero") << QByteArray("0") << 120;
    QTest::addRow("empty") << QByteArray("") << 120;
    QTest::addRow("negative") << QByteArray("-1") << 120;
    QTest::addRow("a word") << QByteArray("never") << 120;
}

// What the program hands the keeper for TOVRELIN_CLIPBOARD_SECONDS.
void TestKeeperArguments::environment_only_shortens_the_time()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, seconds);
    // constData() is never null, even for a null QByteArray; without the isNull() check "not set"
    // would arrive as an empty string and repeat the row "empty".
    QCOMPARE(keep_seconds_for(variable.isNull() ? nullptr : variable.constData()), seconds);
}

QTEST_APPLESS_MAIN(TestKeeperArguments)

#include "test_keeper_arguments.moc"
