#include "clipboard_keeper/client_budgets.h"
#include "clipboard_keeper/request_budget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;
using tovrelin::ClientBudgets;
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
    void each_client_spends_its_own_data();
    void each_client_spends_its_own();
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
    const RequestBudget::Time start{std::chrono::hours(1)};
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

// Requests from clients told apart by their windows' resource base, as the X server hands them
// out (here the top byte): one that floods empties its own budget, and nobody else's. The
// requests come all at once, a microsecond apart.
void TestRequestBudget::each_client_spends_its_own_data()
{
    QTest::addColumn<QList<std::uint32_t>>("windows"); // one request each
    QTest::addColumn<QString>("expected");

    const auto of = [](std::uint32_t client, std::uint32_t window) {
        return (client << 24) | window;
    };
    QList<std::uint32_t> flood;
    for (int i = 0; i < 31; ++i) {
        flood << of(1, 5);
    }
    const QString full(30, u'1');
    QTest::addRow("a flood is cut at its budget") << flood << full + u'0';
    QTest::addRow("another client is answered during it")
        << flood + QList<std::uint32_t>{of(2, 5)} << full + u"01"_s;
    QTest::addRow("the flooder's other windows share its budget")
        << flood + QList<std::uint32_t>{of(1, 6)} << full + u"00"_s;
    QList<std::uint32_t> many;
    for (std::uint32_t client = 10; client < 10 + ClientBudgets::capacity; ++client) {
        many << of(client, 1);
    }
    // The table full, the flooder, seen longest ago, makes way for a newcomer, and comes back
    // with a budget of its own again.
    QTest::addRow("more clients than the table holds")
        << flood + many + QList<std::uint32_t>{of(1, 5)}
        << full + u'0' + QString(ClientBudgets::capacity, u'1') + u'1';
}

void TestRequestBudget::each_client_spends_its_own()
{
    QFETCH(QList<std::uint32_t>, windows);
    QFETCH(QString, expected);

    ClientBudgets budgets(0x00ffffff);
    // A microsecond apart: the order in which they were seen, and next to nothing refilled.
    RequestBudget::Time now{std::chrono::hours(1)};
    QString taken;
    for (const std::uint32_t window : windows) {
        taken += budgets.take(window, now) ? u'1' : u'0';
        now += std::chrono::microseconds(1);
    }
    QCOMPARE(taken, expected);
}

QTEST_APPLESS_MAIN(TestRequestBudget)

#include "test_request_budget.moc"
