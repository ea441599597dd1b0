// The OK button's lines on a pipe: whatever the reader does, a write never blocks, and every
// line that was taken arrives whole and in order.
#include "process/standard_output_lines.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using tovrelin::StandardOutputLines;

namespace {

constexpr char line[] = "self.copy_to_main\n";
constexpr qsizetype line_size = sizeof line - 1;

// Everything the pipe gives until `expected` bytes have come, or nothing more comes for a
// second.
QByteArray read_until(int fd, qsizetype expected)
{
    QByteArray all;
    pollfd readable{fd, POLLIN, 0};
    while (all.size() < expected && poll(&readable, 1, 1000) > 0) {
        char chunk[65536];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        all.append(chunk, got);
    }
    return all;
}

} // namespace

class TestStandardOutputLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void lines_wait_for_a_late_reader_data();
    void lines_wait_for_a_late_reader();
    void a_reader_that_has_gone_stops_nothing();
};

void TestStandardOutputLines::lines_wait_for_a_late_reader_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("non_blocking"); // as some launchers leave the pipe
    QTest::addColumn<bool>("all_taken");

    // 4,000 lines are 72,000 bytes: more than the pipe holds.
    QTest::addRow("4,000 presses") << 4000 << false << true;
    QTest::addRow("4,000 presses, non-blocking pipe") << 4000 << true << true;
    // 3.6 MB: past the pipe, the batch being written (up to a full queue) and the queue
    // together, however the writer's turns fall, so the last ones are dropped.
    QTest::addRow("200,000 presses") << 200000 << false << false;
    QTest::addRow("200,000 presses, non-blocking pipe") << 200000 << true << false;
}

void TestStandardOutputLines::lines_wait_for_a_late_reader()
{
    QFETCH(int, presses);
    QFETCH(bool, non_blocking);
    QFETCH(bool, all_taken);

    int fds[2];
    QVERIFY(pipe2(fds, O_CLOEXEC | (non_blocking ? O_NONBLOCK : 0)) == 0);
    qsizetype taken = 0;
    {
        StandardOutputLines lines(fds[1]);
        for (int press = 0; press < presses; ++press) {
            taken += lines.write(line) ? 1 : 0;
        }
        QCOMPARE(taken == presses, all_taken);
        QVERIFY(taken >= qsizetype{StandardOutputLines::capacity} / line_size || taken == presses);
        // The reader comes only now; the lines taken leave as it reads.
        const QByteArray read = read_until(fds[0], taken * line_size);
        QCOMPARE(read.size(), taken * line_size);
        QVERIFY(read == QByteArray(line).repeated(taken));
    }
    close(fds[0]);
    close(fds[1]);
}

void TestStandardOutputLines::a_reader_that_has_gone_stops_nothing()
{
    int fds[2];
    QVERIFY(pipe2(fds, O_CLOEXEC) == 0);
    close(fds[0]);
    StandardOutputLines lines(fds[1]);
    QVERIFY(lines.write(line)); // taken: the writer finds out only when it writes
    // Once it has, lines are dropped at once.
    QTRY_VERIFY(!lines.write(line));
    close(fds[1]);
}

QTEST_APPLESS_MAIN(TestStandardOutputLines)
#include "test_standard_output_lines.moc"
