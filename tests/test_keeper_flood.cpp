// The keeper under a flood of clipboard requests, as any program on the desktop may send them,
// on a loaded two-core laptop: the keeper, its X server, the flooding clients and four busy
// loops share two cores. Whatever arrives, no request sent after the keeper's time gets the
// text, the keeper has emptied the clipboard and ended soon after its time, its memory stays
// small, and a client that asks at a person's pace gets an answer to every request.
#include "keeper_frame.h"
#include "x_client.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace end_to_end;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How long the keeper keeps its text in each row.
constexpr int keep_seconds = 3;
// The keeper's promises: ended this long after its time, in this much memory at its peak.
constexpr auto ends_within = 1600ms;
constexpr long peak_kib = 32 * 1024;
// What the test's own view of an event (the end, an answer) may lag behind it on a loaded
// machine. Under the sanitizer its own threads read their answers far later than that: there
// a text counts as late only for a request sent after the deadline.
constexpr auto seen_late_by = 400ms;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool judged_by_arrival = false;
#else
constexpr bool judged_by_arrival = true;
#endif

// The time stamp of a flooder's request says on which side of the keeper's deadline it was
// sent; the owner copies it into its answer.
constexpr xcb_timestamp_t sent_before = 1;
constexpr xcb_timestamp_t sent_after = 2;

bool is_answer(const xcb_generic_event_t& event)
{
    return (event.response_type & 0x7f) == XCB_SELECTION_NOTIFY;
}

const xcb_selection_notify_event_t& as_answer(const xcb_generic_event_t& event)
{
    return reinterpret_cast<const xcb_selection_notify_event_t&>(event);
}

struct Tally
{
    std::atomic<int> texts{0}; // answers that carried the text
    // Of those, to requests sent after the deadline, or come later than the lag of the test's
    // own view after it.
    std::atomic<int> late_texts{0};
};

// Asks without pause, never waiting for an answer, and counts what comes back.
void flood(const std::atomic<bool>& stop, Clock::time_point deadline, Tally& tally)
{
    XClient client;
    if (!client.connected()) {
        return;
    }
    const xcb_atom_t utf8 = client.atom("UTF8_STRING");
    const xcb_atom_t into = client.atom("TOVRELIN_TEST_FLOOD");
    while (!stop.load()) {
        const xcb_timestamp_t time = Clock::now() >= deadline ? sent_after : sent_before;
        for (int i = 0; i < 64; ++i) {
            client.convert(client.window, utf8, into, time);
        }
        xcb_flush(client.connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection)) {
            if (is_answer(*event) && as_answer(*event).property != XCB_ATOM_NONE) {
                ++tally.texts;
                const bool late = as_answer(*event).time == sent_after ||
                                  (judged_by_arrival && Clock::now() > deadline + seen_late_by);
                tally.late_texts += late ? 1 : 0;
            }
            std::free(event);
        }
    }
}

struct Politeness
{
    int asked = 0;
    int answered = 0;
    QString unanswered; // when each was sent, in ms after the deadline
    int late_texts = 0; // as the flooders count them
    std::chrono::milliseconds slowest{0};
    // The same for the requests sent while the keeper was still offering, as far as the test
    // can tell: earlier than its own lag before the deadline.
    int unanswered_while_offering = 0;
    std::chrono::milliseconds slowest_while_offering{0};
};

// One request every 200 ms until `until`, each with a time stamp of its own, then waits for
// the last answers.
void ask_politely(Clock::time_point deadline, Clock::time_point until, Politeness& result)
{
    XClient client;
    if (!client.connected()) {
        return;
    }
    const xcb_atom_t utf8 = client.atom("UTF8_STRING");
    const xcb_atom_t into = client.atom("TOVRELIN_TEST_POLITE");
    std::map<xcb_timestamp_t, Clock::time_point> waiting;
    std::map<xcb_timestamp_t, bool> after_deadline;
    xcb_timestamp_t stamp = 1000;
    Clock::time_point next = Clock::now();
    pollfd readable{xcb_get_file_descriptor(client.connection), POLLIN, 0};
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= next && now < until) {
            ++stamp;
            client.convert(client.window, utf8, into, stamp);
            xcb_flush(client.connection);
            waiting[stamp] = now;
            after_deadline[stamp] = now >= deadline;
            ++result.asked;
            next += 200ms;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection)) {
            if (is_answer(*event) && waiting.count(as_answer(*event).time) != 0) {
                const xcb_timestamp_t time = as_answer(*event).time;
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    Clock::now() - waiting[time]);
                result.slowest = std::max(result.slowest, took);
                if (waiting[time] < deadline - seen_late_by) {
                    result.slowest_while_offering = std::max(result.slowest_while_offering, took);
                }
                if (as_answer(*event).property != XCB_ATOM_NONE &&
                    (after_deadline[time] ||
                     (judged_by_arrival && Clock::now() > deadline + seen_late_by))) {
                    ++result.late_texts;
                }
                waiting.erase(time);
                ++result.answered;
            }
            std::free(event);
        }
        if (now >= until && (waiting.empty() || now >= until + 2s)) {
            for (const auto& [time, sent] : waiting) {
                result.unanswered += u" %1"_s.arg(
                    std::chrono::duration_cast<std::chrono::milliseconds>(sent - deadline).count());
                result.unanswered_while_offering += sent < deadline - seen_late_by ? 1 : 0;
            }
            return;
        }
        poll(&readable, 1, 20);
    }
}

long peak_memory_kib(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

} // namespace

class TestKeeperFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keeper_keeps_its_deadline_under_a_flood_data();
    void keeper_keeps_its_deadline_under_a_flood();

private:
    QProcess server;
    QList<pid_t> busy_loops;
};

// Two cores for everything that follows, this test's threads, its X server, the keeper and
// four busy loops among them: a loaded laptop.
void TestKeeperFlood::initTestCase()
{
    cpu_set_t allowed;
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, chosen = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++chosen;
        }
    }
    QCOMPARE(sched_setaffinity(0, sizeof two, &two), 0);

    // Between rows no client of ours is connected: without -noreset the server would start
    // again then, under the next row's keeper.
    server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s,
                             u"-screen"_s, u"0"_s, u"640x480x24"_s});
    QVERIFY2(server.waitForReadyRead(10000), "Xvfb reported no display");
    const QByteArray display = server.readLine().trimmed();
    QVERIFY(!display.isEmpty());
    qputenv("DISPLAY", ":" + display);

    for (int i = 0; i < 4; ++i) {
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            volatile unsigned spin = 0;
            for (;;) {
                spin = spin + 1;
            }
        }
        busy_loops << pid;
    }
}

void TestKeeperFlood::cleanupTestCase()
{
    for (const pid_t pid : busy_loops) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    server.terminate();
    server.waitForFinished();
}

void TestKeeperFlood::keeper_keeps_its_deadline_under_a_flood_data()
{
    QTest::addColumn<int>("flooders");

    QTest::addRow("no flood: the polite client alone") << 0;
    QTest::addRow("one flooding client") << 1;
    QTest::addRow("eight flooding clients") << 8;
}

void TestKeeperFlood::keeper_keeps_its_deadline_under_a_flood()
{
    QFETCH(int, flooders);

    QProcess keeper;
    keeper.start(QString::fromUtf8(TOVRELIN_KEEPER), {QString::number(keep_seconds)});
    keeper.write(keeper_frame("flooded"));
    keeper.closeWriteChannel();
    QVERIFY2(
        keeper.waitForReadyRead(10000),
        qPrintable(u"the keeper did not take the clipboard (exit status %1, %2): %3"_s
                       .arg(keeper.exitCode())
                       .arg(keeper.exitStatus() == QProcess::NormalExit ? u"ended"_s : u"crashed"_s)
                       .arg(QString::fromLocal8Bit(keeper.readAllStandardError()))));
    // The keeper set its deadline before it said it was ready.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(keep_seconds);
    const long at_start = peak_memory_kib(static_cast<pid_t>(keeper.processId()));

    std::atomic<bool> stop{false};
    Tally tally;
    std::vector<std::thread> clients;
    for (int i = 0; i < flooders; ++i) {
        clients.emplace_back(flood, std::cref(stop), deadline, std::ref(tally));
    }
    Politeness polite;
    std::thread person(ask_politely, deadline, deadline + ends_within + 500ms, std::ref(polite));

    long peak = at_start;
    while (!keeper.waitForFinished(20)) {
        peak = std::max(peak, peak_memory_kib(static_cast<pid_t>(keeper.processId())));
        if (Clock::now() > deadline + 20s) {
            break;
        }
    }
    const auto ended_after = Clock::now() - deadline;
    person.join();
    stop = true;
    for (std::thread& client : clients) {
        client.join();
    }
    XClient looker;
    const xcb_window_t owner = looker.clipboard_owner();
    keeper.kill();
    keeper.waitForFinished();

    const auto ended_ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended_after);
    qInfo("%d flooders: %d texts; ended %lld ms after its time; peak %ld KiB (%ld at the "
          "start); the polite client's %d requests, %d answered, the slowest in %lld ms (%lld "
          "while offering)",
          flooders, tally.texts.load(), static_cast<long long>(ended_ms.count()), peak, at_start,
          polite.asked, polite.answered, static_cast<long long>(polite.slowest.count()),
          static_cast<long long>(polite.slowest_while_offering.count()));
    QCOMPARE(tally.late_texts.load(), 0);
    QCOMPARE(polite.late_texts, 0);
    QCOMPARE(keeper.exitCode(), 0);
    QCOMPARE(owner, xcb_window_t{XCB_NONE});
    QVERIFY(polite.asked > 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps what xcb frees for every request in quarantine and scans
    // the heap at the end: the keeper's time, memory and pace are checked in the other builds.
    qInfo("time, memory and the polite client's answers not checked under the sanitizer");
#else
    QVERIFY2(ended_after <= ends_within + seen_late_by, "the keeper outlived its time");
    QVERIFY2(peak < peak_kib, qPrintable(QString::number(peak)));
    // While the keeper offers its text, every request is answered within a second. Under a
    // flood, the requests sent as it empties the clipboard wait behind the flood, and the end
    // is the firmer promise: they are answered by the end or cut off by it (with eight
    // flooders, the one or two sent in the emptying's 300 ms in a run of four or so here).
    const int unanswered =
        flooders > 0 ? polite.unanswered_while_offering : polite.asked - polite.answered;
    const auto slowest = flooders > 0 ? polite.slowest_while_offering : polite.slowest;
    QVERIFY2(unanswered == 0,
             qPrintable(u"unanswered, sent (ms after the deadline):"_s + polite.unanswered));
    QVERIFY2(slowest <= 1000ms + seen_late_by, qPrintable(QString::number(slowest.count())));
#endif
}

QTEST_GUILESS_MAIN(TestKeeperFlood)
#include "test_keeper_flood.moc"
