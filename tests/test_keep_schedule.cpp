// The keeper's schedule on a clock the test moves: boot time, which goes on while the system
// sleeps. A suspend past the deadline ends the offering at the first look after it; the
// clipboard managers still get their moment to see the emptied clipboard, from then on.
#include "clipboard_keeper/keep_schedule.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;
using tovrelin::KeepSchedule;
using namespace std::chrono_literals;

namespace {

std::chrono::nanoseconds boot_time_now{};

std::chrono::nanoseconds test_clock()
{
    return boot_time_now;
}

enum class Step
{
    Look, // the phase, one letter: O offering, E emptying, D done
    Ask,  // a clipboard manager asks for the targets
    Drop, // a flooding client's request goes unanswered
    End,  // the keeper is told to end
    Next  // when the next change is due, in ms from the start, and a space
};

struct At
{
    int ms; // boot time since the keeper started, the clock set to it first
    Step step;
};

} // namespace

Q_DECLARE_METATYPE(QList<At>)

class TestKeepSchedule : public QObject
{
    Q_OBJECT

private slots:
    void phases_follow_boot_time_data();
    void phases_follow_boot_time();
};

void TestKeepSchedule::phases_follow_boot_time_data()
{
    static_assert(KeepSchedule::longest_emptying == 600ms && KeepSchedule::quiet == 300ms &&
                      KeepSchedule::longest_emptying_flooded == 300ms,
                  "the rows count in these");
    QTest::addColumn<QList<At>>("steps"); // kept for 10 s
    QTest::addColumn<QString>("expected");

    QTest::addRow("offered until its time, not a moment after")
        << QList<At>{{0, Step::Look}, {9999, Step::Look}, {10000, Step::Look}} << u"OOE"_s;
    QTest::addRow("a suspend from 3 s to 30 s: gone at the first look after it")
        << QList<At>{{3000, Step::Look}, {30000, Step::Look}} << u"OE"_s;
    QTest::addRow("after the suspend the managers still get their moment")
        << QList<At>{{30000, Step::Look}, {30599, Step::Look}, {30600, Step::Look}} << u"EED"_s;
    QTest::addRow("a suspend through the emptying ends it at once")
        << QList<At>{{10000, Step::Look}, {50000, Step::Look}} << u"ED"_s;
    QTest::addRow("done 300 ms after the managers' last question") << QList<At>{{10000, Step::Look},
                                                                                {10100, Step::Ask},
                                                                                {10399, Step::Look},
                                                                                {10400, Step::Look}}
                                                                   << u"EED"_s;
    QTest::addRow("questions cannot hold it past its bound") << QList<At>{{10000, Step::Look},
                                                                          {10200, Step::Ask},
                                                                          {10400, Step::Ask},
                                                                          {10550, Step::Ask},
                                                                          {10600, Step::Look}}
                                                             << u"ED"_s;
    QTest::addRow("a question while it offers changes nothing") << QList<At>{{5000, Step::Ask},
                                                                             {9999, Step::Look},
                                                                             {10000, Step::Look},
                                                                             {10599, Step::Look}}
                                                                << u"OEE"_s;
    QTest::addRow("a flood lets it go 300 ms after the emptying began")
        << QList<At>{{10000, Step::Look},
                     {10100, Step::Drop},
                     {10299, Step::Look},
                     {10300, Step::Look}}
        << u"EED"_s;
    QTest::addRow("a flood while it offers changes nothing")
        << QList<At>{{5000, Step::Drop}, {10000, Step::Look}, {10599, Step::Look}} << u"EE"_s;
    QTest::addRow("told to end: the emptying starts then")
        << QList<At>{{2000, Step::End}, {2000, Step::Look}, {2600, Step::Look}} << u"ED"_s;
    QTest::addRow("the next change: the deadline, then the emptying's end")
        << QList<At>{{0, Step::Next},
                     {10000, Step::Look},
                     {10000, Step::Next},
                     {10100, Step::Ask},
                     {10100, Step::Next}}
        << u"10000 E10600 10400 "_s;
}

void TestKeepSchedule::phases_follow_boot_time()
{
    QFETCH(QList<At>, steps);
    QFETCH(QString, expected);

    const std::chrono::nanoseconds start = 1h; // since boot
    boot_time_now = start;
    KeepSchedule schedule(10s, &test_clock);
    QString seen;
    for (const At& at : steps) {
        boot_time_now = start + std::chrono::milliseconds(at.ms);
        switch (at.step) {
        case Step::Look:
            switch (schedule.phase(schedule.now())) {
            case KeepSchedule::Phase::Offering:
                seen += u'O';
                break;
            case KeepSchedule::Phase::Emptying:
                seen += u'E';
                break;
            case KeepSchedule::Phase::Done:
                seen += u'D';
                break;
            }
            break;
        case Step::Ask:
            schedule.asked(schedule.now());
            break;
        case Step::Drop:
            schedule.flooded();
            break;
        case Step::End:
            schedule.end_now(schedule.now());
            break;
        case Step::Next:
            seen += QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        schedule.next_change() - start)
                                        .count()) +
                    u' ';
            break;
        }
    }
    QCOMPARE(seen, expected);
}

QTEST_APPLESS_MAIN(TestKeepSchedule)
#include "test_keep_schedule.moc"
