/*
 * Draws repeatedly from the real random source and uses chi-square tests to judge whether outcomes
 * occur equally often. Most tests tally draws, compare the tallies with the expected counts and
 * fail when the resulting p-value drops to the false-alarm limit or below. They cover whole
 * selections, draws with refusals, single slots, very wide pools and the opening characters of
 * generated passwords. Sample sizes grow with the number of outcomes, so each outcome is expected
 * at least 60 times. Hard rules such as distinct positions and range are checked on individual
 * draws, before the statistics.
 */
#include "generator/password_generator.h"
#include "generator/system_random_source.h"

#include "chi_square.h"
#include "class_flags.h"
#include "test_texts.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <map>
#include <set>
#include <span>

using namespace Qt::StringLiterals;

using tovrelin::GenerationOptions;
using tovrelin::PasswordGenerator;
using tovrelin::ResultKind;
using tovrelin::SystemRandomSource;

namespace {

// A fair source fails a check about once in a million runs at most.
constexpr double false_alarm = 1e-6;

using Counts = std::map<std::vector<std::size_t>, double>;

// How well the counts of each ordered selection seen fit equal chances for all outcomes.
ChiSquare fit_to_equal_chances(const Counts& seen, double samples, double outcomes)
{
    // Only selections that occurred have an entry in the map, so a missing one would add nothing
    // to the statistic. Callers therefore first check that the map holds every outcome.
    std::vector<double> observed;
    for (const auto& [selection, n] : seen) {
        observed.push_back(n);
    }
    const std::vector<double> expected(observed.size(), samples / outcomes);
    // One degree of freedom is lost because the counts must add up to the number of samples.
    return chi_square(observed, expected, outcomes - 1);
}

} // namespace

// Qt Test runs these private slots as tests and takes the rows for each from the slot of the same
// name ending in _data. Column names and types there must match the QFETCH calls.
class TestRandomness : public QObject
{
    Q_OBJECT

private slots:
    void ordered_selections_are_uniform_data();
    void ordered_selections_are_uniform();
    void kept_draws_are_uniform_after_refusals_data();
    void kept_draws_are_uniform_after_refusals();
    void every_slot_is_uniform_in_large_draws_data();
    void every_slot_is_uniform_in_large_draws();
    void wide_pools_are_uniform();
    void first_characters_are_uniform_data();
    void first_characters_are_uniform();
    void two_sources_differ();
};

void TestRandomness::ordered_selections_are_uniform_data()
{
    QTest::addColumn<int>("pool_size");
    QTest::addColumn<int>("count");

    // Small enough to count every ordered selection; covers every way of drawing.
    QTest::addRow("whole pool of 5") << 5 << 5;
    QTest::addRow("2 of 7") << 7 << 2;
    QTest::addRow("1 of 9") << 9 << 1;
    QTest::addRow("3 of 17") << 17 << 3;
    QTest::addRow("2 of 60") << 60 << 2;
}

void TestRandomness::ordered_selections_are_uniform()
{
    QFETCH(int, pool_size);
    QFETCH(int, count);

    SystemRandomSource source;
    Counts seen;
    double outcomes = 1;
    for (int i = 0; i < count; ++i) {
        // Positions are not reused, so each step has one choice fewer: 3 of 17 gives 17 * 16 * 15
        // = 4080 outcomes and 244800 samples.
        outcomes *= pool_size - i;
    }
    const int samples = static_cast<int>(outcomes) * 60;
    for (int i = 0; i < samples; ++i) {
        const auto positions = source.pick_positions(pool_size, count);
        QCOMPARE(int(positions.size()), count);
        // A repeated position would shrink the set below count. The set is also sorted, so its
        // last element is the largest position and one comparison checks the range of all.
        const std::set<std::size_t> distinct(positions.begin(), positions.end());
        QCOMPARE(int(distinct.size()), count);
        QVERIFY(*distinct.rbegin() < std::size_t(pool_size));
        seen[positions] += 1;
    }
    // With 60 expected hits per outcome, a fair source practically never misses one; a gap means
    // some selection cannot be drawn.
    QCOMPARE(double(seen.size()), outcomes);

    const ChiSquare fit = fit_to_equal_chances(seen, samples, outcomes);
    QVERIFY2(fit.p > false_alarm, qPrintable(fit.text()));
}

void TestRandomness::kept_draws_are_uniform_after_refusals_data()
{
    ordered_selections_are_uniform_data();
}

// A draw whose first position is refused ends there. Among the draws kept, every ordered
// selection that begins at an acceptable position stays equally likely.
void TestRandomness::kept_draws_are_uniform_after_refusals()
{
    QFETCH(int, pool_size);
    QFETCH(int, count);

    // Takes draws that begin at an odd position; records what it is handed.
    class OddFirst : public tovrelin::PositionSink
    {
    public:
        bool take_first(std::size_t position) override
        {
            // Starting afresh here drops the previous draw, so after a refusal the vector should
            // hold just the refused position.
            current = {position};
            return position % 2 == 1;
        }
        void take_rest(std::span<const std::size_t> positions) override
        {
            if (current.empty() || current.front() % 2 == 0) {
                // Stays set once raised, so a single check after the loop covers all draws.
                rest_of_refused = true;
            }
            current.insert(current.end(), positions.begin(), positions.end());
        }
        std::vector<std::size_t> current;
        bool rest_of_refused = false;
    };

    SystemRandomSource source;
    OddFirst sink;
    Counts seen;
    // Integer division counts the odd positions below pool_size: 7 / 2 = 3, namely 1, 3 and 5. For
    // 2 of 7 that leaves 3 * 6 = 18 outcomes.
    double outcomes = pool_size / 2;
    for (int i = 1; i < count; ++i) {
        outcomes *= pool_size - i;
    }
    const int samples = static_cast<int>(outcomes) * 60;
    int refused = 0;
    // Only kept draws advance the loop, so refusals do not reduce the sample size.
    for (int kept = 0; kept < samples;) {
        if (!source.pick_positions(pool_size, count, sink)) {
            QCOMPARE(sink.current.size(), std::size_t{1});
            ++refused;
            continue;
        }
        QCOMPARE(int(sink.current.size()), count);
        QCOMPARE(int(std::set<std::size_t>(sink.current.begin(), sink.current.end()).size()),
                 count);
        seen[sink.current] += 1;
        ++kept;
    }
    QVERIFY(!sink.rest_of_refused);
    // Without a refusal, the test would not have exercised the path it is about.
    QVERIFY(refused > 0);
    QCOMPARE(double(seen.size()), outcomes);

    const ChiSquare fit = fit_to_equal_chances(seen, samples, outcomes);
    QVERIFY2(fit.p > false_alarm, qPrintable(fit.text()));
}

void TestRandomness::every_slot_is_uniform_in_large_draws_data()
{
    QTest::addColumn<int>("pool_size");
    QTest::addColumn<int>("count");

    QTest::addRow("40 of 300, hashed store") << 300 << 40;
    QTest::addRow("30 of 40, shuffled array") << 40 << 30;
    QTest::addRow("150 of 300, shuffled array") << 300 << 150;
}

// Too many selections to count one by one: each slot on its own must be uniform.
void TestRandomness::every_slot_is_uniform_in_large_draws()
{
    QFETCH(int, pool_size);
    QFETCH(int, count);

    SystemRandomSource source;
    const int samples = pool_size * 80;
    // Indexed by slot, then by position; every cell expects 80 hits.
    std::vector<std::vector<double>> observed(count, std::vector<double>(pool_size, 0));
    for (int i = 0; i < samples; ++i) {
        const auto positions = source.pick_positions(pool_size, count);
        QCOMPARE(int(std::set<std::size_t>(positions.begin(), positions.end()).size()), count);
        for (int slot = 0; slot < count; ++slot) {
            observed[slot][positions[slot]] += 1;
        }
    }
    const std::vector<double> expected(pool_size, double(samples) / pool_size);
    for (int slot = 0; slot < count; ++slot) {
        const ChiSquare fit = chi_square(observed[slot], expected, pool_size - 1);
        // The limit is shared among the slots so that the whole row keeps the overall false-alarm
        // rate: with 150 slots, each gets about 6.7e-9.
        QVERIFY2(fit.p > false_alarm / count, qPrintable(u"slot %1: "_s.arg(slot) + fit.text()));
    }
}

// Pools wider than 32 bits take the 64-bit path; split them into equal bands.
void TestRandomness::wide_pools_are_uniform()
{
    SystemRandomSource source;
    const std::size_t pool_size = std::size_t{3} << 40;
    const int bands = 96;
    const int samples = bands * 200;
    std::vector<double> observed(bands, 0);
    for (int i = 0; i < samples; ++i) {
        const std::size_t position = source.pick_positions(pool_size, 1).at(0);
        QVERIFY(position < pool_size);
        // The pool size divides evenly by 96, giving bands of exactly 2^35 positions. The range
        // check above keeps the index at 95 or less.
        observed[position / (pool_size / bands)] += 1;
    }
    const std::vector<double> expected(bands, double(samples) / bands);
    const ChiSquare fit = chi_square(observed, expected, bands - 1);
    QVERIFY2(fit.p > false_alarm, qPrintable(fit.text()));
}

void TestRandomness::first_characters_are_uniform_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("first"); // acceptable entries: one character per entry

    const QString upper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    const QString lower = u"abcdefghijklmnopqrstuvwxyz"_s;
    QTest::addRow("start-up request, row 8") << u"1110"_s << default_special << upper + lower;
    // Repeats carry weight: x occurs once in lower and three times in the special text, so it
    // counts as 4 of 57 entries. The exclamation mark is left out, so opening with it fails the
    // test.
    QTest::addRow("row 11, letters in special text")
        << u"1111"_s << u"xyQ!xx"_s << upper + lower + u"xyQxx"_s;
    QTest::addRow("row 15, digit in special text")
        << u"0011"_s << u"7?"_s << u"012345689012345689"_s;
}

// Each acceptable entry of the pool is equally likely to open the password.
void TestRandomness::first_characters_are_uniform()
{
    QFETCH(QString, classes);
    QFETCH(QString, special);
    QFETCH(QString, first);

    std::map<char32_t, double> entries;
    for (const char32_t c : first.toStdU32String()) {
        entries[c] += 1;
    }
    SystemRandomSource source;
    PasswordGenerator generator(source);
    const GenerationOptions options = options_for(classes, special, u"8"_s);
    // For the 57 entries of row 11 this makes 8550 samples, of which x should open 600.
    const int samples = first.size() * 150;
    std::map<char32_t, double> seen;
    for (int i = 0; i < samples; ++i) {
        const auto result = generator.generate(options);
        QCOMPARE(result.kind, ResultKind::Password);
        QVERIFY2(entries.count(result.text[0]) == 1,
                 qPrintable(QString::fromStdU32String(result.text)));
        seen[result.text[0]] += 1;
    }
    std::vector<double> observed;
    std::vector<double> expected;
    for (const auto& [c, weight] : entries) {
        // Looking up a character that never came first yields 0, which keeps both vectors aligned
        // and lets the gap count against the fit.
        observed.push_back(seen[c]);
        expected.push_back(samples * weight / first.size());
    }
    const ChiSquare fit = chi_square(observed, expected, double(entries.size()) - 1);
    QVERIFY2(fit.p > false_alarm, qPrintable(fit.text()));
}

// No fixed seed: two sources made one after the other draw differently.
void TestRandomness::two_sources_differ()
{
    SystemRandomSource first;
    SystemRandomSource second;
    // Four positions from 2^40 give nearly 2^160 ordered selections, so a chance match is
    // negligible.
    QVERIFY(first.pick_positions(std::size_t{1} << 40, 4) !=
            second.pick_positions(std::size_t{1} << 40, 4));
}

// Supplies a main() that needs no GUI. The .moc include must follow because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestRandomness)
#include "test_randomness.moc"
