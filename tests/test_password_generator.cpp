/*
 * Checks how the generator turns the chosen classes, a special text and a length text into a
 * password, a refusal or no result. Where exact draws matter, a scripted source stands in for
 * chance: a test queues positions before it calls generate, then reads the source's record of
 * calls to see how many draws were made, from how large a pool and for how many characters. With
 * no script left, that source hands out positions in order from 0, and many rows rely on this. The
 * tests on the system's random source assert only what must hold for every password, whatever was
 * drawn.
 */
#include "generator/length_text.h"
#include "generator/password_generator.h"

#include "class_flags.h"
#include "counting_random_source.h"
#include "scripted_random_source.h"
#include "test_texts.h"

#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>

using namespace Qt::StringLiterals;

using tovrelin::GenerationOptions;
using tovrelin::PasswordGenerator;
using tovrelin::ResultKind;
using tovrelin::SystemRandomSource;

// Lets ResultKind be the type of a test data column, as addColumn and QFETCH need. The macro
// specialises a template of Qt's, so it stands at global scope, outside the namespace below.
Q_DECLARE_METATYPE(ResultKind)

namespace {

// The pool joins its parts in a fixed order: uppercase, lowercase, digits, special text. With all
// four classes on they start at positions 0, 26, 52 and 72, and the position numbers in the tests
// below are counted from this.
const QString upper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
const QString lower = u"abcdefghijklmnopqrstuvwxyz"_s;
// Each digit stands in the pool twice, so digit d is found at d and again at d + 10 within this
// part. That makes 20 entries, and one undoubled pool can give the same digit two times.
const QString digits = u"01234567890123456789"_s;

// A draw of count positions that starts at first and then takes the rest in order.
std::vector<std::size_t> draw_starting_at(std::size_t first, std::size_t count)
{
    // Needs first < count, and so a count of at least 1: the swap below indexes both positions
    // without a check.
    std::vector<std::size_t> positions(count);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    // A swap keeps the positions a permutation, so none is drawn twice: first 2 of count 4 gives
    // 2, 1, 0, 3.
    std::swap(positions[0], positions[first]);
    return positions;
}

} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a function with the one of the same name ending in _data and runs it once per
    // row, so the two must be renamed together. Every test makes its own source and generator, so
    // no script or recorded call passes from one row to the next.
    void dispatch_data();
    void dispatch();
    void unusable_length_makes_no_draw_data();
    void unusable_length_makes_no_draw();
    void redraws_until_accepted();
    void first_character_data();
    void first_character();
    void doubling_data();
    void doubling();
    void doubled_positions_wrap_onto_the_pool();
    void draws_without_replacement_data();
    void draws_without_replacement();
    void astral_special_characters_are_one_entry_each();
    void no_acceptable_first_character_gives_no_result_at_once();
    void attempts_are_bounded_just_past_the_cut_off();
    void rare_acceptance_with_long_special_text();
    void work_is_bounded_data();
    void work_is_bounded();
    void arbitrary_options_give_a_consistent_result();
};

void TestPasswordGenerator::dispatch_data()
{
    // Four flags, '1' for on, in the order uppercase, lowercase, digits, special.
    QTest::addColumn<QString>("classes");
    QTest::addColumn<ResultKind>("kind");
    QTest::addColumn<QString>("pool"); // the joined pool, in order
    // -1 means that no draw is scripted, so the first draw starts at position 0.
    QTest::addColumn<int>("rejected"); // a pool position the first-character rule refuses

    const QString s = default_special;
    const auto P = ResultKind::Password;
    QTest::addRow("1 uppercase") << u"1000"_s << P << upper << -1;
    QTest::addRow("2 lowercase") << u"0100"_s << P << lower << -1;
    QTest::addRow("3 digits") << u"0010"_s << P << digits << -1;
    // Special characters alone are refused before a pool is drawn from, so the pool column stays
    // empty.
    QTest::addRow("4 special alone") << u"0001"_s << ResultKind::Refusal << QString() << -1;
    QTest::addRow("5 upper lower") << u"1100"_s << P << upper + lower << -1;
    // With letters and something else in the pool, the first character must be a letter. Position
    // 26 is the first entry after the uppercase letters, here the digit 0.
    QTest::addRow("6 upper digits") << u"1010"_s << P << upper + digits << 26;
    QTest::addRow("7 upper special") << u"1001"_s << P << upper + s << 26;
    QTest::addRow("8 upper lower digits") << u"1110"_s << P << upper + lower + digits << 52;
    QTest::addRow("9 upper lower special") << u"1101"_s << P << upper + lower + s << 52;
    QTest::addRow("10 upper digits special") << u"1011"_s << P << upper + digits + s << 26;
    // The same request as the row above, refused at the other end of the pool: 26 + 20 + 32
    // entries put the last special character at 77.
    QTest::addRow("10 special entry refused") << u"1011"_s << P << upper + digits + s << 77;
    QTest::addRow("11 all four") << u"1111"_s << P << upper + lower + digits + s << 103;
    QTest::addRow("12 lower digits") << u"0110"_s << P << lower + digits << 45;
    QTest::addRow("13 lower special") << u"0101"_s << P << lower + s << 26;
    QTest::addRow("14 lower digits special") << u"0111"_s << P << lower + digits + s << 26;
    // Without letters the rule changes: the first character must not be one of the special text.
    // Position 20 is the first entry after the 20 digits.
    QTest::addRow("15 digits special") << u"0011"_s << P << digits + s << 20;
    QTest::addRow("15 last special entry refused") << u"0011"_s << P << digits + s << 51;
    QTest::addRow("16 nothing") << u"0000"_s << ResultKind::NoResult << QString() << -1;
}

// A draw of the whole pool in order shows the joined pool itself; a draw that starts on a
// refused entry is thrown away and followed by exactly one more.
void TestPasswordGenerator::dispatch()
{
    QFETCH(QString, classes);
    QFETCH(ResultKind, kind);
    QFETCH(QString, pool);
    QFETCH(int, rejected);

    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    const std::u32string joined = pool.toStdU32String();
    // As long as the pool itself, so that one draw uses every entry once and no doubling sets in.
    // Rows with an empty pool ask for length 1, a usable length, so their outcome comes from the
    // classes and not from the length.
    const std::size_t length = std::max<std::size_t>(joined.size(), 1);
    if (rejected >= 0) {
        // Only the refused draw is scripted. The one after it comes in order from position 0, a
        // letter or the digit 0, which is accepted in these rows.
        source.script(draw_starting_at(static_cast<std::size_t>(rejected), length));
    }

    const auto result =
        generator.generate(options_for(classes, default_special, QString::number(length)));

    QCOMPARE(result.kind, kind);
    if (kind == ResultKind::Refusal) {
        QCOMPARE(QString::fromStdU32String(result.text), refusal);
        // The text is UTF-32, so this counts whole characters.
        QCOMPARE(result.text.size(), std::size_t{18});
    }
    if (kind != ResultKind::Password) {
        // A refusal and an empty result are both settled before the random source is asked for
        // anything.
        QVERIFY(source.calls.empty());
        if (kind == ResultKind::NoResult) {
            QVERIFY(result.text.empty());
        }
        return;
    }
    // Holds for the rows with a refused draw too: the whole draw is replaced, not just its first
    // character, so nothing of the swapped order is left.
    QCOMPARE(QString::fromStdU32String(result.text), pool);
    QCOMPARE(source.calls.size(), std::size_t{rejected >= 0 ? 2u : 1u});
    for (const auto& call : source.calls) {
        QCOMPARE(call.pool_size, joined.size());
        QCOMPARE(call.count, length);
    }
}

void TestPasswordGenerator::unusable_length_makes_no_draw_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("length");
    QTest::addColumn<ResultKind>("kind");

    const QString unusable[] = {u"0"_s, u"-3"_s, u"1.5"_s, u""_s, u"abc"_s};
    for (const QString& length : unusable) {
        // Starts at 1, since the kind chosen below would be wrong for 0000: it also begins with
        // 000 but gives no result rather than a refusal.
        for (int flags = 1; flags < 16; ++flags) {
            QString classes;
            // Bit k becomes character k, lowest bit first: flags 3 gives 1100 and flags 8 gives
            // 0001.
            for (int k = 0; k < 4; ++k) {
                classes += (flags >> k) & 1 ? u'1' : u'0';
            }
            // Among these flags only 0001 begins with 000. Special characters alone are refused
            // whatever the length says, so the classes are judged before the length.
            const auto kind =
                classes.startsWith(u"000"_s) ? ResultKind::Refusal : ResultKind::NoResult;
            QTest::addRow("classes %s, length '%s'", qPrintable(classes), qPrintable(length))
                << classes << length << kind;
        }
    }
}

void TestPasswordGenerator::unusable_length_makes_no_draw()
{
    QFETCH(QString, classes);
    QFETCH(QString, length);
    QFETCH(ResultKind, kind);

    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    const auto result = generator.generate(options_for(classes, default_special, length));
    QCOMPARE(result.kind, kind);
    // A refusal carries its message in text; only a request without a result leaves it empty.
    QCOMPARE(result.text.empty(), kind == ResultKind::NoResult);
    QVERIFY(source.calls.empty());
}

void TestPasswordGenerator::redraws_until_accepted()
{
    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // Row 8, length 3: two draws that start on a digit, then one that starts on 'b'.
    source.script({52, 0, 1});
    source.script({71, 60, 2});
    // The lowercase letters start at 26 and the digits at 52, so 27 is b, 53 is 1 and 0 is A.
    source.script({27, 53, 0});

    const auto result = generator.generate(options_for(u"1110"_s, default_special, u"3"_s));

    QCOMPARE(result.kind, ResultKind::Password);
    QCOMPARE(QString::fromStdU32String(result.text), u"b1A"_s);
    // Each refused draw costs one full call, and the third, accepted one ends the loop.
    QCOMPARE(source.calls.size(), std::size_t{3});
}

void TestPasswordGenerator::first_character_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("special");
    QTest::addColumn<int>("first"); // pool position of the first drawn entry
    QTest::addColumn<bool>("accepted");

    // Letter first: ASCII letters typed into the special text count; others never do.
    QTest::addRow("ASCII letter from special text") << u"1001"_s << u"Q!"_s << 26 << true;
    // Position 26 is the first character of the special text, since one class of 26 letters stands
    // before it. Being a letter in Unicode is not enough: only A-Z and a-z may start the password.
    QTest::addRow("accented letter") << u"1001"_s << u"é!"_s << 26 << false;
    QTest::addRow("full-width letter") << u"0101"_s << u"Ａ!"_s << 26 << false;
    // 26 lowercase letters and 20 digits come first, so the special text starts at 46.
    QTest::addRow("Greek letter") << u"0111"_s << u"αz"_s << 46 << false;
    QTest::addRow("lower z from special") << u"0111"_s << u"αz"_s << 47 << true;
    QTest::addRow("last uppercase") << u"1011"_s << u""_s << 25 << true;
    QTest::addRow("last digit") << u"1011"_s << u""_s << 45 << false;
    // Not special first: a digit that the special text holds is refused too.
    QTest::addRow("digit absent from special") << u"0011"_s << u"5!"_s << 4 << true;
    // The rule goes by character, not by where the entry came from. 5 stands at 5 and 15 among the
    // digits and at 20 in the special text, and all three are refused, while 4 at position 4 is
    // accepted.
    QTest::addRow("digit present in special") << u"0011"_s << u"5!"_s << 5 << false;
    QTest::addRow("second copy of that digit") << u"0011"_s << u"5!"_s << 15 << false;
    QTest::addRow("digit entry of special") << u"0011"_s << u"5!"_s << 20 << false;
    // With an empty special text there is nothing to refuse, so even the last digit entry may
    // start the password.
    QTest::addRow("empty special text") << u"0011"_s << u""_s << 19 << true;
}

void TestPasswordGenerator::first_character()
{
    QFETCH(QString, classes);
    QFETCH(QString, special);
    QFETCH(int, first);
    QFETCH(bool, accepted);

    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // With a length of 1 the draw is nothing but its first character, so the number of calls tells
    // whether that character was accepted.
    source.script({static_cast<std::size_t>(first)});
    source.script({0}); // pool position 0 is always acceptable in these rows

    const auto result = generator.generate(options_for(classes, special, u"1"_s));

    QCOMPARE(result.kind, ResultKind::Password);
    QCOMPARE(source.calls.size(), std::size_t{accepted ? 1u : 2u});
}

// A pool shorter than the length is doubled until it is long enough, always as a whole. The rows
// stand on both sides of each step: 26 letters serve length 26, length 27 needs 52 and length 53
// needs 104.
void TestPasswordGenerator::doubling_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pool_size");

    QTest::addRow("uppercase 26: not doubled") << u"1000"_s << 26 << 26;
    QTest::addRow("uppercase 27: doubled once") << u"1000"_s << 27 << 52;
    QTest::addRow("uppercase 53: doubled twice") << u"1000"_s << 53 << 104;
    QTest::addRow("digits 20: not doubled") << u"0010"_s << 20 << 20;
    QTest::addRow("digits 21: doubled once") << u"0010"_s << 21 << 40;
    QTest::addRow("digits 40: doubled once") << u"0010"_s << 40 << 40;
    QTest::addRow("digits 41: doubled twice") << u"0010"_s << 41 << 80;
    QTest::addRow("row 8 length 40") << u"1110"_s << 40 << 72;
    QTest::addRow("row 8 length 73") << u"1110"_s << 73 << 144;
    // 104 entries grow through 208, 416 and 832 to 1664, the first size that holds 1000.
    QTest::addRow("row 11 length 1000") << u"1111"_s << 1000 << 1664;
}

void TestPasswordGenerator::doubling()
{
    QFETCH(QString, classes);
    QFETCH(int, length);
    QFETCH(int, pool_size);

    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    const auto result =
        generator.generate(options_for(classes, default_special, QString::number(length)));

    QCOMPARE(result.kind, ResultKind::Password);
    QCOMPARE(result.text.size(), std::size_t(length));
    // The draw in order starts at position 0, which is acceptable in each of these rows, so no
    // redraw blurs the sizes checked below.
    QCOMPARE(source.calls.size(), std::size_t{1});
    QCOMPARE(source.calls[0].pool_size, std::size_t(pool_size));
    QCOMPARE(source.calls[0].count, std::size_t(length));
}

// The second copy of a doubled pool repeats the first, in the same order: digits alone are 20
// entries, doubled once for 23 characters.
void TestPasswordGenerator::doubled_positions_wrap_onto_the_pool()
{
    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // A position of 20 or more stands for the entry 20 below it: 39 gives entry 19, a 9, while 33
    // and 13 both give 3. No position repeats, as in a real draw.
    source.script(
        {39, 20, 21, 0, 1, 33, 13, 25, 5, 2, 22, 3, 23, 4, 24, 6, 26, 7, 27, 8, 28, 9, 29});
    const auto result = generator.generate(options_for(u"0010"_s, default_special, u"23"_s));
    QCOMPARE(result.kind, ResultKind::Password);
    QCOMPARE(QString::fromStdU32String(result.text), u"90101335522334466778899"_s);
    QCOMPARE(source.calls.size(), std::size_t{1});
    QCOMPARE(source.calls[0].pool_size, std::size_t{40});
}

// The limits are the number of copies in the pool after doubling: one per letter and two per digit
// at first, twice as many after each doubling. A row is exact when its length equals the pool
// size, because then every copy is drawn.
void TestPasswordGenerator::draws_without_replacement_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("letter_limit"); // most uses of one letter in one password
    QTest::addColumn<int>("digit_limit");
    QTest::addColumn<bool>("exact");        // every selected character used exactly its limit
    QTest::addColumn<int>("most_distinct"); // -1: no limit beyond the others

    QTest::addRow("uppercase 26") << u"1000"_s << 26 << 1 << 0 << true << -1;
    QTest::addRow("lowercase 26") << u"0100"_s << 26 << 1 << 0 << true << -1;
    // 27 from 26 letters: some letter always stands twice.
    QTest::addRow("uppercase 27") << u"1000"_s << 27 << 2 << 0 << false << 26;
    QTest::addRow("uppercase 52") << u"1000"_s << 52 << 2 << 0 << true << -1;
    QTest::addRow("uppercase 104") << u"1000"_s << 104 << 4 << 0 << true << -1;
    QTest::addRow("digits 20") << u"0010"_s << 20 << 0 << 2 << true << -1;
    QTest::addRow("digits 40") << u"0010"_s << 40 << 0 << 4 << true << -1;
    // 8 from 72 entries leaves most of the pool undrawn, so the limits are only upper bounds here.
    QTest::addRow("start-up row 8 length 8") << u"1110"_s << 8 << 1 << 2 << false << -1;
}

void TestPasswordGenerator::draws_without_replacement()
{
    QFETCH(QString, classes);
    QFETCH(int, length);
    QFETCH(int, letter_limit);
    QFETCH(int, digit_limit);
    QFETCH(bool, exact);
    QFETCH(int, most_distinct);

    const bool up = classes[0] == u'1', lo = classes[1] == u'1', un = classes[2] == u'1';
    SystemRandomSource source;
    PasswordGenerator generator(source);
    // Real random draws, repeated so that an entry used twice has many chances to show. Each check
    // must hold for every password, so chance cannot fail a correct generator.
    for (int run = 0; run < 200; ++run) {
        const auto result =
            generator.generate(options_for(classes, default_special, QString::number(length)));
        const QString shown = QString::fromStdU32String(result.text);
        QCOMPARE(result.kind, ResultKind::Password);
        QCOMPARE(shown.size(), length);
        std::map<char32_t, int> counts;
        for (const char32_t c : result.text) {
            ++counts[c];
        }
        for (const auto& [c, n] : counts) {
            const bool letter = (c >= U'A' && c <= U'Z' && up) || (c >= U'a' && c <= U'z' && lo);
            const bool digit = c >= U'0' && c <= U'9' && un;
            QVERIFY2(letter || digit, qPrintable(shown));
            const int limit = letter ? letter_limit : digit_limit;
            QVERIFY2(exact ? n == limit : n <= limit, qPrintable(shown));
        }
        if (exact) {
            // A character that was never drawn has no entry in counts, so the loop above cannot
            // miss it. The number of distinct characters shows that none is absent: 26 for each
            // letter class, 10 for digits.
            QCOMPARE(int(counts.size()), (int{up} + int{lo}) * 26 + int{un} * 10);
        }
        if (most_distinct >= 0) {
            QVERIFY2(int(counts.size()) <= most_distinct, qPrintable(shown));
        }
    }
}

void TestPasswordGenerator::astral_special_characters_are_one_entry_each()
{
    // Each of these characters takes two units in UTF-16 but one in UTF-32.
    const QString special = QString::fromUcs4(U"😀𝔘🀄");
    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // The special entries sit at 20, 21 and 22, after the digits. This draw starts on one of them
    // and is thrown away; the next starts on the digit 0.
    source.script({20, 21, 22, 3});
    source.script({0, 20, 21, 22});

    const auto result = generator.generate(options_for(u"0011"_s, special, u"4"_s));

    QCOMPARE(result.kind, ResultKind::Password);
    QCOMPARE(result.text, std::u32string(U"0😀𝔘🀄"));
    // 20 digits and 3 special characters. Counted in UTF-16 units the pool would have 26 entries,
    // and a draw could split a character.
    QCOMPARE(source.calls[0].pool_size, std::size_t{23});
}

void TestPasswordGenerator::no_acceptable_first_character_gives_no_result_at_once()
{
    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // The special text holds all ten digits, so each of the 30 entries is refused as a first
    // character. No number of redraws could help, and the generator must see that before its first
    // draw.
    const auto result = generator.generate(options_for(u"0011"_s, u"9876543210"_s, u"8"_s));
    QCOMPARE(result.kind, ResultKind::NoResult);
    QVERIFY(source.calls.empty());
}

// A source that always starts on a refused entry: the generator must stop, and only once
// giving up can no longer cost a fair request more than 2^-40.
void TestPasswordGenerator::attempts_are_bounded_just_past_the_cut_off()
{
    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    // Far more refused draws than the generator may use. If it did not stop, the script would run
    // out, the next draw would start on A, and the check for no result would fail instead of the
    // test running on for ever.
    for (int i = 0; i < 10000; ++i) {
        source.script({26}); // row 7: the first special character
    }
    const auto result = generator.generate(options_for(u"1001"_s, default_special, u"1"_s));

    QCOMPARE(result.kind, ResultKind::NoResult);
    // The chance that one fair draw starts on a refused entry: 32 special characters among 58
    // entries.
    const double refused = 32.0 / 58.0;
    const auto attempts = static_cast<double>(source.calls.size());
    // All attempts failing must be rarer than 2^-40, which takes at least 47 attempts at this
    // share.
    QVERIFY2(std::pow(refused, attempts) < std::ldexp(1.0, -40),
             qPrintable(QString::number(attempts)));
    // Three attempts fewer must not be enough for that, so at most 49 pass. The two checks
    // together leave room for 47, 48 or 49.
    QVERIFY2(std::pow(refused, attempts - 3) >= std::ldexp(1.0, -40),
             qPrintable(QString::number(attempts)));
}

void TestPasswordGenerator::rare_acceptance_with_long_special_text()
{
    SystemRandomSource source;
    PasswordGenerator generator(source);
    // Only 26 of 100026 entries may come first, so about one draw in 3850 is accepted. A fixed
    // small number of attempts would fail here: the limit has to grow as acceptable entries become
    // rarer.
    const QString special(100000, u'#');
    for (int run = 0; run < 20; ++run) {
        const auto result = generator.generate(options_for(u"1001"_s, special, u"8"_s));
        QCOMPARE(result.kind, ResultKind::Password);
        QCOMPARE(result.text.size(), std::size_t{8});
        QVERIFY(result.text[0] >= U'A' && result.text[0] <= U'Z');
    }
}

void TestPasswordGenerator::work_is_bounded_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("special");
    QTest::addColumn<int>("length");
    QTest::addColumn<ResultKind>("kind");

    // Every row that draws, with the window's own special text, up to the longest length.
    for (const char* classes : {"1000", "0100", "0010", "1100", "1010", "1001", "1110", "1101",
                                "1011", "1111", "0110", "0101", "0111", "0011"}) {
        // These 14 class sets are all but 0000 and 0001, which never draw.
        QTest::addRow("%s, usual special text, 1000000", classes)
            << QString::fromLatin1(classes) << default_special << 1000000 << ResultKind::Password;
    }
    // Requests that would keep the window busy for seconds give no result at once.
    const QString cjk(100000, u'汉');
    QTest::addRow("uppercase + 100000 CJK, 20000")
        << u"1001"_s << cjk << 20000 << ResultKind::NoResult;
    QTest::addRow("uppercase + 100000 '#', 1000000")
        << u"1001"_s << QString(100000, u'#') << 1000000 << ResultKind::NoResult;
    // Only the digit 0 is missing from the special text, so its two copies are the only acceptable
    // entries among 100020. The nine other digits are refused wherever they stand.
    QTest::addRow("digits + 100000 special holding 9 digits, 1500")
        << u"0011"_s << u"123456789"_s + QString(99991, u'#') << 1500 << ResultKind::NoResult;
    // Where the bound lies: the longest length honoured, and one more.
    QTest::addRow("uppercase + 100000 CJK, 319") << u"1001"_s << cjk << 319 << ResultKind::Password;
    // The usual special text is honoured at length 1000000 and this one not at 320, so the bound
    // is not on length alone: each attempt draws the full length, and a rare first character calls
    // for many attempts. A change to how the work is estimated moves these limits.
    QTest::addRow("uppercase + 100000 CJK, 320") << u"1001"_s << cjk << 320 << ResultKind::NoResult;
    // 10000 characters in all, so a pool of 10020 in which the two copies of 0 alone may come
    // first.
    const QString nine_digits = u"123456789"_s + QString(9991, u'#');
    QTest::addRow("digits + 10000 special holding 9 digits, 237")
        << u"0011"_s << nine_digits << 237 << ResultKind::Password;
    QTest::addRow("digits + 10000 special holding 9 digits, 238")
        << u"0011"_s << nine_digits << 238 << ResultKind::NoResult;
}

// An identity draw always starts on an acceptable entry here, so an honoured request draws
// once; a refused one must not draw at all.
void TestPasswordGenerator::work_is_bounded()
{
    QFETCH(QString, classes);
    QFETCH(QString, special);
    QFETCH(int, length);
    QFETCH(ResultKind, kind);

    ScriptedRandomSource source;
    PasswordGenerator generator(source);
    const auto result = generator.generate(options_for(classes, special, QString::number(length)));
    QCOMPARE(result.kind, kind);
    if (kind == ResultKind::Password) {
        QCOMPARE(result.text.size(), std::size_t(length));
        QCOMPARE(source.calls.size(), std::size_t{1});
    } else {
        // The request must be turned down from an estimate made beforehand, not by drawing until
        // some limit is reached.
        QVERIFY(source.calls.empty());
    }
}

// Odd flags and texts built from troublesome pieces: the generator answers every one with a
// result that fits the request (the sanitizer build checks the memory side).
void TestPasswordGenerator::arbitrary_options_give_a_consistent_result()
{
    // Among them are a lone surrogate and a value above the last Unicode code point. A
    // std::u32string can hold both, so the generator has to cope with them.
    const std::u32string pieces[] = {U"0",
                                     U"7",
                                     U"１",
                                     U"_",
                                     U"+",
                                     U"-",
                                     U" ",
                                     U"\u3000",
                                     U"a",
                                     U"Z",
                                     U"é",
                                     U"😀",
                                     U"\U0010FFFF",
                                     U"\x110000",
                                     U"\xD800",
                                     U"\x7F",
                                     U"999999999999999999999",
                                     U"1000000"};
    // The fixed seed makes a failing run number enough to find the same options again.
    QRandomGenerator inputs(20261214); // fixed: the inputs repeat, the passwords do not
    SystemRandomSource source;
    PasswordGenerator generator(source);
    for (int run = 0; run < 3000; ++run) {
        GenerationOptions options;
        options.classes.uppercase = inputs.bounded(2) == 1;
        options.classes.lowercase = inputs.bounded(2) == 1;
        options.classes.digits = inputs.bounded(2) == 1;
        options.classes.special = inputs.bounded(2) == 1;
        // Up to five pieces, and none at all in some runs, so empty special texts are covered too.
        for (int i = inputs.bounded(6); i > 0; --i) {
            options.special_text += pieces[inputs.bounded(18)];
        }
        for (int i = inputs.bounded(4); i > 0; --i) {
            options.length_text += pieces[inputs.bounded(16)];
        }

        const auto result = generator.generate(options);
        const bool letters_or_digits =
            options.classes.uppercase || options.classes.lowercase || options.classes.digits;
        // The expected length comes from the program's own parser, so this test checks that the
        // generator agrees with it, not that the parser reads a text rightly.
        const auto length = tovrelin::parse_length(options.length_text);
        const QString context = QString::number(run);
        // Comes before the look at the length, in the generator's own order: without letters and
        // digits the outcome does not depend on the length text.
        if (!letters_or_digits) {
            QCOMPARE(result.kind,
                     options.classes.special ? ResultKind::Refusal : ResultKind::NoResult);
        } else if (!length) {
            QCOMPARE(result.kind, ResultKind::NoResult);
        } else if (result.kind == ResultKind::Password) {
            QVERIFY2(result.text.size() == *length, qPrintable(context));
        } else {
            // Only a row-15 request whose special text holds all ten digits may come back empty,
            // and these special texts are too short for that.
            QVERIFY2(false, qPrintable(context));
        }
    }
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "test_password_generator.moc"
