/*
 * Replays made-up request times against a fresh RequestBudget and compares its answers with an
 * expected string. Each data row gives a list of bursts, which answers() plays in order through
 * one budget, so what an earlier burst spends is missing for the later ones.
 */
#include "clipboard_keeper/request_budget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;
using tovrelin::RequestBudget;
using namespace std::chrono_literals;

// The keeper's answers to requests at given times: a burst is cut at the budget, and the
// budget comes back at its rate, never beyond it.
class TestRequestBudget : public QObject
{
    Q_OBJECT

private slots:
    void answers_at_its_rate_data();
    void answers_at_its_rate();
};

namespace {

// Requests at each time in milliseconds, each time repeated count times.
struct Burst
{
    int at_ms;
    int count;
};

QString answers(const QList<Burst>& bursts)
{
    // Times are offsets from this fixed point and the clock is never read, so a minute's pause
    // costs no waiting and results don't depend on machine speed.
    const RequestBudget::Clock::time_point start{std::chrono::hours(1)};
    RequestBudget budget(start);
    QString taken;
    for (const Burst& burst : bursts) {
        for (int i = 0; i < burst.count; ++i) {
            taken += budget.take(start + std::chrono::milliseconds(burst.at_ms)) ? u'1' : u'0';
        }
    }
    return taken;
}

} // namespace

void TestRequestBudget::answers_at_its_rate_data()
{
    static_assert(RequestBudget::per_second == 30, "the rows count in thirties");
    const QString full(30, u'1');
    QTest::addColumn<QList<Burst>>("bursts");
    QTest::addColumn<QString>("expected"); // one character a request: 1 answered, 0 refused

    QTest::addRow("a paste") << QList<Burst>{{0, 3}} << u"111"_s;
    QTest::addRow("a burst past the budget") << QList<Burst>{{0, 32}} << full + u"00"_s;
    QTest::addRow("a tenth of a second gives three")
        << QList<Burst>{{0, 30}, {100, 4}} << full + u"1110"_s;
    // 50 ms at 30 a second is 1.5 requests: the first is answered, and the half left over can't
    // pay for the second.
    QTest::addRow("a request and a half's worth gives one")
        << QList<Burst>{{0, 30}, {50, 2}} << full + u"10"_s;
    QTest::addRow("a second gives all back")
        << QList<Burst>{{0, 31}, {1000, 31}} << full + u'0' + full + u'0';
    // 60 s at 30 a second would be 1800 requests, yet only 30 of the 31 are answered.
    QTest::addRow("a long pause gives no more than all")
        << QList<Burst>{{0, 30}, {60'000, 31}} << full + full + u'0';
    // Both later requests carry times before the 1000 ms at which the budget was spent, so even
    // the step from 0 to 500 ms earns nothing.
    QTest::addRow("a clock run back gives nothing")
        << QList<Burst>{{1000, 30}, {0, 1}, {500, 1}} << full + u"00"_s;
    QTest::addRow("one a tenth of a second, for ever")
        << QList<Burst>{{0, 1}, {100, 1}, {200, 1}, {300, 1}} << u"1111"_s;
}

void TestRequestBudget::answers_at_its_rate()
{
    QFETCH(QList<Burst>, bursts);
    QFETCH(QString, expected);
    QCOMPARE(answers(bursts), expected);
}

QTEST_APPLESS_MAIN(TestRequestBudget)

#include "test_request_budget.moc"
