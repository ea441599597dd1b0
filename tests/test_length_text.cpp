/*
 * Tests how a typed password length is read. A table lists spellings with the number each must
 * give, using 0 for text that must be refused. A second test tries nearly the whole Unicode range
 * one character at a time and takes Qt's classification as the answer. Both hand parse_length
 * UTF-32 text, where each element is one code point.
 */
#include "generator/length_text.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <optional>
#include <string>

using namespace Qt::StringLiterals;

using tovrelin::parse_length;

class TestLengthText : public QObject
{
    Q_OBJECT

private slots:
    void reads_lengths_data();
    void reads_lengths();
    void every_code_point_reads_as_qt_classifies_it();
};

void TestLengthText::reads_lengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("length"); // 0: not a usable length

    QTest::addRow("plain") << u"12"_s << 12LL;
    QTest::addRow("spaces around") << u"  12  "_s << 12LL;
    QTest::addRow("tabs and newlines around") << u"\t12\n"_s << 12LL;
    QTest::addRow("ideographic space") << u"\u300012\u3000"_s << 12LL;
    QTest::addRow("no-break space") << u"\u00A012\u00A0"_s << 12LL;
    QTest::addRow("line separator and NEL") << u"\u202812\u0085"_s << 12LL;
    QTest::addRow("plus sign") << u"+12"_s << 12LL;
    QTest::addRow("leading zero") << u"012"_s << 12LL;
    // More digits than a 64-bit number can have, yet the value is small: the value counts, not the
    // length of the text.
    QTest::addRow("many leading zeros") << u"0000000000000000000000000012"_s << 12LL;
    QTest::addRow("underscore between digits") << u"1_2"_s << 12LL;
    QTest::addRow("full-width digits") << u"１２"_s << 12LL;
    QTest::addRow("Arabic-Indic digits") << u"\u0661\u0662"_s << 12LL;
    QTest::addRow("Devanagari digits") << u"\u0967\u0968"_s << 12LL;
    // These digits lie above U+FFFF and take two UTF-16 units each in the QString; toStdU32String
    // joins them again before parsing.
    QTest::addRow("mathematical bold digits") << QString::fromUcs4(U"\U0001D7CF\U0001D7D0") << 12LL;
    QTest::addRow("mixed scripts") << u"1２"_s << 12LL;
    QTest::addRow("one") << u"1"_s << 1LL;
    // The largest length accepted; 1000001 further down is the first one refused.
    QTest::addRow("upper bound") << u"1000000"_s << 1000000LL;
    QTest::addRow("upper bound with underscores") << u"1_000_000"_s << 1000000LL;

    QTest::addRow("empty") << u""_s << 0LL;
    QTest::addRow("only spaces") << u"   "_s << 0LL;
    QTest::addRow("zero") << u"0"_s << 0LL;
    QTest::addRow("minus zero") << u"-0"_s << 0LL;
    QTest::addRow("negative") << u"-3"_s << 0LL;
    QTest::addRow("above the bound") << u"1000001"_s << 0LL;
    // Must be refused rather than wrap round to some number within the bound.
    QTest::addRow("beyond 64 bits") << u"99999999999999999999999999"_s << 0LL;
    QTest::addRow("decimal point") << u"1.5"_s << 0LL;
    QTest::addRow("trailing point") << u"12."_s << 0LL;
    QTest::addRow("exponent") << u"1e2"_s << 0LL;
    QTest::addRow("hexadecimal") << u"0x10"_s << 0LL;
    QTest::addRow("letters") << u"abc"_s << 0LL;
    QTest::addRow("number then letters") << u"12abc"_s << 0LL;
    QTest::addRow("space after sign") << u"+ 12"_s << 0LL;
    QTest::addRow("space inside") << u"1 2"_s << 0LL;
    QTest::addRow("two signs") << u"++12"_s << 0LL;
    QTest::addRow("sign alone") << u"+"_s << 0LL;
    QTest::addRow("full-width plus") << u"＋12"_s << 0LL;
    QTest::addRow("minus sign U+2212") << u"\u221212"_s << 0LL;
    QTest::addRow("doubled underscore") << u"1__2"_s << 0LL;
    QTest::addRow("leading underscore") << u"_12"_s << 0LL;
    QTest::addRow("trailing underscore") << u"12_"_s << 0LL;
    QTest::addRow("underscore after sign") << u"+_12"_s << 0LL;
    // Characters that look like numbers are not enough: only Unicode's decimal digits count, and a
    // superscript or circled digit is in another category.
    QTest::addRow("superscript two is no decimal digit") << u"1\u00B2"_s << 0LL;
    QTest::addRow("circled digit is no decimal digit") << u"\u2460"_s << 0LL;
    QTest::addRow("Chinese numeral") << u"十二"_s << 0LL;
    QTest::addRow("zero-width space is no white space") << u"\u200B12"_s << 0LL;
    QTest::addRow("information separator is no white space") << u"\u001C12"_s << 0LL;
}

void TestLengthText::reads_lengths()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, length);

    const auto parsed = parse_length(text.toStdU32String());
    // Zero is never a usable length, so in the table it can mean that nothing is returned.
    QCOMPARE(parsed.has_value(), length != 0);
    if (parsed) {
        QCOMPARE(static_cast<qlonglong>(*parsed), length);
    }
}

// The generator carries its own table of digits and white space; Qt's Unicode properties
// are the reference for the whole code space that Qt's Unicode version has assigned (Qt 6.4
// knows 14.0, where the table follows 15.1). "1" before the character makes every digit,
// zero included, part of a usable length.
void TestLengthText::every_code_point_reads_as_qt_classifies_it()
{
    int mismatches = 0;
    int compared = 0;
    QString first_mismatch;
    for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
        // Qt has no real properties for a code point its version does not know, while the parser's
        // newer table may already list it as a digit.
        if (QChar::unicodeVersion(c) == QChar::Unicode_Unassigned) {
            continue;
        }
        ++compared;
        // Stays empty for a character that is neither white space nor a decimal digit: "1"
        // followed by it must be refused.
        std::optional<std::size_t> expected;
        if (QChar::isSpace(c)) {
            // White space after the "1" is trimmed, which leaves a length of 1.
            expected = 1;
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            // The character becomes the second digit: U+0663, the Arabic-Indic three, makes 13,
            // and a zero makes 10.
            expected = 10 + QChar::digitValue(c);
        }
        // Built as UTF-32 directly, so that lone surrogates reach the parser unchanged.
        const std::u32string text = {U'1', c};
        // Two optionals are equal when both are empty or both hold the same value, so refusals are
        // compared as well.
        if (parse_length(text) != expected) {
            // Mismatches are counted and only the first is kept, so one run shows how far the two
            // classifications differ instead of stopping at the first.
            if (mismatches++ == 0) {
                first_mismatch = u"U+%1"_s.arg(quint32(c), 4, 16, QChar(u'0'));
            }
        }
    }
    QVERIFY(compared > 200000); // most of the code space: private use and surrogates alone 139,516
    QVERIFY2(
        mismatches == 0,
        qPrintable(u"%1 code points differ, the first %2"_s.arg(mismatches).arg(first_mismatch)));
}

// Only text is handled here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestLengthText)
#include "test_length_text.moc"
