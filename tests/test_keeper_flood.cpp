// The keeper under a flood of clipboard requests, as any program on the desktop may send them,
// on a loaded two-core laptop: the keeper, its X server, the flooding clients and four busy
// loops share two cores. Whatever arrives, no request sent after the keeper's time gets the
// text, the keeper has emptied the clipboard and ended soon after its time, its memory stays
// small, and a client that asks at a person's pace gets an answer to every request. What
// happened when is read off the X server's own time stamps (of property changes and of the
// clipboard's owner changes), which a loaded machine cannot make the test read late.
#include "keeper_frame.h"
#include "skip.h"
#include "x_client.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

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
// What the test's own view of the keeper's end may lag behind it on a loaded machine.
constexpr auto seen_late_by = 400ms;
// How long after its time the keeper may begin to empty the clipboard, as the server saw it.
constexpr std::int32_t empties_within_ms = 300;
// How long after the emptying began it lets go: the managers' moment (0.6 s at the most), and
// a little for its own turn.
constexpr std::int32_t lets_go_within_ms = 700;

// The X server's time, in ms: later or earlier than another, across its wrap.
std::int32_t after(xcb_timestamp_t later, xcb_timestamp_t earlier)
{
    return static_cast<std::int32_t>(later - earlier);
}

// Selects PropertyChange on the client's window: each property written there, by the client
// or by the keeper's answer, comes back with the server's time.
void stamp_properties(const XClient& client)
{
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(client.connection, client.window, XCB_CW_EVENT_MASK, &mask);
}

bool is_new_value(const xcb_generic_event_t& event, xcb_atom_t property)
{
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify.atom == property &&
           notify.state == XCB_PROPERTY_NEW_VALUE;
}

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
    // Of those, to requests sent after the deadline by the flooder's own clock (which, if
    // anything, is behind the keeper's).
    std::atomic<int> late_texts{0};
    // The server's time of the last text written to any flooder.
    std::atomic<xcb_timestamp_t> last_text{0};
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
    stamp_properties(client);
    xcb_timestamp_t last_text = 0;
    while (!stop.load()) {
        const xcb_timestamp_t time = Clock::now() >= deadline ? sent_after : sent_before;
        for (int i = 0; i < 64; ++i) {
            client.convert(client.window, utf8, into, time);
        }
        xcb_flush(client.connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection)) {
            if (is_new_value(*event, into)) {
                last_text = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            } else if (is_answer(*event) && as_answer(*event).property != XCB_ATOM_NONE) {
                ++tally.texts;
                tally.late_texts += as_answer(*event).time == sent_after ? 1 : 0;
            }
            std::free(event);
        }
    }
    // The latest of all flooders'.
    xcb_timestamp_t seen = tally.last_text.load();
    while (last_text != 0 && (seen == 0 || after(last_text, seen) > 0) &&
           !tally.last_text.compare_exchange_weak(seen, last_text)) {
    }
}

// The polite client's requests and answers, on the server's clock: each request is sent right
// after a property change of its own, whose time the server stamps; each text answer comes as
// a property written by the keeper, stamped likewise, just before its SelectionNotify.
struct Asked
{
    std::optional<xcb_timestamp_t> sent;
    std::optional<xcb_timestamp_t> answered; // with the text, at this time
    bool notified = false;                   // with the text or a refusal
    bool after_deadline = false;             // by the client's own clock
};

// One request every 200 ms until `until`, each with a time stamp of its own, then waits for
// the last answers.
void ask_politely(Clock::time_point deadline, Clock::time_point until,
                  std::map<xcb_timestamp_t, Asked>& requests)
{
    XClient client;
    if (!client.connected()) {
        return;
    }
    const xcb_atom_t utf8 = client.atom("UTF8_STRING");
    const xcb_atom_t into = client.atom("TOVRELIN_TEST_POLITE");
    const xcb_atom_t sent = client.atom("TOVRELIN_TEST_SENT");
    stamp_properties(client);
    std::vector<xcb_timestamp_t> unstamped; // sent, their server time not come yet
    std::optional<xcb_timestamp_t> last_text;
    int waiting = 0;
    xcb_timestamp_t stamp = 1000;
    Clock::time_point next = Clock::now();
    pollfd readable{xcb_get_file_descriptor(client.connection), POLLIN, 0};
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= next && now < until) {
            ++stamp;
            xcb_change_property(client.connection, XCB_PROP_MODE_REPLACE, client.window, sent,
                                XCB_ATOM_INTEGER, 32, 1, &stamp);
            client.convert(client.window, utf8, into, stamp);
            xcb_flush(client.connection);
            requests[stamp].after_deadline = now >= deadline;
            unstamped.push_back(stamp);
            ++waiting;
            next += 200ms;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection)) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (is_new_value(*event, sent) && !unstamped.empty()) {
                requests[unstamped.front()].sent = property->time;
                unstamped.erase(unstamped.begin());
            } else if (is_new_value(*event, into)) {
                last_text = property->time;
            } else if (is_answer(*event) && requests.count(as_answer(*event).time) != 0) {
                Asked& asked = requests[as_answer(*event).time];
                if (!asked.notified) {
                    asked.notified = true;
                    --waiting;
                    if (as_answer(*event).property != XCB_ATOM_NONE) {
                        asked.answered = last_text;
                    }
                }
            }
            std::free(event);
        }
        if (now >= until && (waiting == 0 || now >= until + 2s)) {
            return;
        }
        poll(&readable, 1, 20);
    }
}

// The clipboard's owner changes as the server saw them, from when this starts watching.
class OwnerChanges
{
public:
    OwnerChanges()
    {
        const xcb_query_extension_reply_t* fixes =
            xcb_get_extension_data(client.connection, &xcb_xfixes_id);
        if (fixes == nullptr || !fixes->present) {
            return;
        }
        first_event = fixes->first_event;
        std::free(xcb_xfixes_query_version_reply(
            client.connection, xcb_xfixes_query_version(client.connection, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(
            client.connection, client.window, client.clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(client.connection);
        watching = true;
    }

    bool watching = false;

    // The changes so far: when, and to which owner.
    std::vector<std::pair<xcb_timestamp_t, xcb_window_t>> read()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection)) {
            if ((event->response_type & 0x7f) == first_event + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
                changes.emplace_back(change->timestamp, change->owner);
            }
            std::free(event);
        }
        return changes;
    }

private:
    XClient client;
    std::uint8_t first_event = 0;
    std::vector<std::pair<xcb_timestamp_t, xcb_window_t>> changes;
};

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

public:
    static void initMain()
    {
        skip::unless(
            skip::installed("Xvfb"),
            "Xvfb is not installed, for the test's own X server (scripts/test installs it)");
    }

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
    // The keeper's time runs from when it read the end of its input, just after it took the
    // clipboard: on the server's clock, from the time it took it.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(keep_seconds);
    OwnerChanges changes;
    QVERIFY(changes.watching);
    XClient asker;
    const auto owned = asker.request(asker.atom("TIMESTAMP"));
    QVERIFY(owned && owned->first.size() == 4);
    const xcb_timestamp_t owned_since =
        *reinterpret_cast<const xcb_timestamp_t*>(owned->first.data());
    const xcb_timestamp_t server_deadline = owned_since + keep_seconds * 1000;
    const long at_start = peak_memory_kib(static_cast<pid_t>(keeper.processId()));

    std::atomic<bool> stop{false};
    Tally tally;
    std::vector<std::thread> clients;
    for (int i = 0; i < flooders; ++i) {
        clients.emplace_back(flood, std::cref(stop), deadline, std::ref(tally));
    }
    std::map<xcb_timestamp_t, Asked> polite;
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

    // The emptying began with the first change of owner, and the keeper let go with the change
    // to none.
    const auto seen = changes.read();
    QVERIFY2(seen.size() >= 2, qPrintable(QString::number(seen.size())));
    const xcb_timestamp_t emptied = seen.front().first;
    const auto let_go = std::find_if(seen.begin(), seen.end(),
                                     [](const auto& change) { return change.second == XCB_NONE; });
    QVERIFY(let_go != seen.end());
    int asked = 0;
    int answered = 0;
    int late_texts = 0;
    int unanswered_while_offering = 0;
    std::int32_t slowest_while_offering = 0;
    QString unanswered;
    for (const auto& [stamp, request] : polite) {
        ++asked;
        answered += request.notified ? 1 : 0;
        late_texts += request.answered && request.after_deadline ? 1 : 0;
        if (!request.sent) {
            continue;
        }
        // Sent while the keeper still offered, early enough to be answered before the
        // emptying's flooded 300 ms were over.
        const bool while_offering = after(emptied, *request.sent) > 300;
        if (request.answered && while_offering) {
            slowest_while_offering =
                std::max(slowest_while_offering, after(*request.answered, *request.sent));
        }
        if (!request.notified) {
            unanswered += u" %1"_s.arg(after(*request.sent, server_deadline));
            unanswered_while_offering += while_offering ? 1 : 0;
        }
    }
    const auto ended_ms = std::chrono::duration_cast<std::chrono::milliseconds>(ended_after);
    qInfo("%d flooders: %d texts; on the server's clock the emptying began %d ms after its "
          "time, it let go %d ms after, the last text went %d ms after; ended %lld ms after its "
          "time as the test saw it; peak %ld KiB (%ld at the start); the polite client's %d "
          "requests, %d answered, the slowest while offering in %d ms",
          flooders, tally.texts.load(), after(emptied, server_deadline),
          after(let_go->first, server_deadline),
          tally.last_text.load() == 0 ? 0 : after(tally.last_text.load(), server_deadline),
          static_cast<long long>(ended_ms.count()), peak, at_start, asked, answered,
          slowest_while_offering);
    QCOMPARE(tally.late_texts.load(), 0);
    QCOMPARE(late_texts, 0);
    QCOMPARE(keeper.exitCode(), 0);
    QCOMPARE(owner, xcb_window_t{XCB_NONE});
    QVERIFY(asked > 0);
    // Its whole time, and not a moment past it, on the server's own clock; no text is written
    // once the emptying has begun.
    QVERIFY2(after(emptied, server_deadline) >= 0, "the keeper emptied the clipboard early");
    QVERIFY(tally.last_text.load() == 0 || after(tally.last_text.load(), emptied) <= 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps what xcb frees for every request in quarantine and scans
    // the heap at the end: the keeper's time, memory and pace are checked in the other builds.
    qInfo("time, memory and the polite client's answers not checked under the sanitizer");
#else
    QVERIFY2(after(emptied, server_deadline) <= empties_within_ms,
             "the keeper went on offering past its time");
    QVERIFY2(after(let_go->first, emptied) <= lets_go_within_ms, "the keeper let go late");
    QVERIFY2(ended_after <= ends_within + seen_late_by, "the keeper outlived its time");
    QVERIFY2(peak < peak_kib, qPrintable(QString::number(peak)));
    // While the keeper offers its text, every request is answered within a second. Under a
    // flood, the requests sent as it empties the clipboard wait behind the flood, and the end
    // is the firmer promise: they are answered by the end or cut off by it.
    QVERIFY2(unanswered_while_offering == 0,
             qPrintable(u"unanswered, sent (ms after the deadline):"_s + unanswered));
    QVERIFY2(flooders > 0 || answered == asked,
             qPrintable(u"unanswered, sent (ms after the deadline):"_s + unanswered));
    QVERIFY2(slowest_while_offering <= 1000, qPrintable(QString::number(slowest_while_offering)));
#endif
}

QTEST_GUILESS_MAIN(TestKeeperFlood)
#include "test_keeper_flood.moc"
