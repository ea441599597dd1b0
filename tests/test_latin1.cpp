/*
 * Tests the conversion of UTF-8 to Latin-1, which succeeds for the whole text or not at all. The
 * table covers chosen texts, among them malformed UTF-8 and characters past U+00FF; a loop then
 * compares all 256 Latin-1 characters with Qt's own conversion.
 */
#include "clipboard/latin1.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

#include <optional>
#include <string>

using tovrelin::latin1_from_utf8;

// What a client that asks for STRING is given: the same characters in Latin-1, or nothing.
class TestLatin1 : public QObject
{
    Q_OBJECT

private slots:
    void converts_or_refuses_data();
    void converts_or_refuses();
    void every_latin1_character_converts();
};

void TestLatin1::converts_or_refuses_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<bool>("convertible");
    QTest::addColumn<QByteArray>("latin1");

    QTest::addRow("empty") << QByteArray() << true << QByteArray();
    QTest::addRow("ASCII with quotes and backslashes")
        << QByteArray(R"(a"b\c'd)") << true << QByteArray(R"(a"b\c'd)");
    // The length is given because the constructor would otherwise stop at the NUL and leave only
    // "a".
    QTest::addRow("NUL kept") << QByteArray("a\0b", 3) << true << QByteArray("a\0b", 3);
    // The lead byte C3 gives the upper bits and the next byte the lower six: C3 A9 is 0xC0 + 0x29
    // = 0xE9.
    QTest::addRow("accents") << QByteArray("\xc3\xa9\xc3\xbf") << true << QByteArray("\xe9\xff");
    QTest::addRow("no-break space, first of C2")
        << QByteArray("\xc2\xa0\xc2\x80") << true << QByteArray("\xa0\x80");

    // The last character would fit Latin-1, but one that does not is enough to refuse the whole
    // text.
    QTest::addRow("Chinese") << QByteArray("\xe5\xaf\x86\xe7\xa0\x81\xc3\xa9") << false
                             << QByteArray();
    // C4 80 is U+0100, one past the largest Latin-1 character.
    QTest::addRow("Latin Extended-A, first past Latin-1")
        << QByteArray("a\xc4\x80") << false << QByteArray();
    QTest::addRow("emoji") << QByteArray("\xf0\x9f\x94\x91") << false << QByteArray();
    // C1 81 would decode to 0x41, the letter A, which UTF-8 allows only as a single byte.
    QTest::addRow("overlong ASCII") << QByteArray("\xc1\x81") << false << QByteArray();
    QTest::addRow("lead byte at the end") << QByteArray("ab\xc3") << false << QByteArray();
    // The literal is split because the hexadecimal escape would otherwise take the "a" as another
    // digit.
    QTest::addRow("lead byte before ASCII") << QByteArray("\xc3"
                                                          "a")
                                            << false << QByteArray();
    QTest::addRow("lone continuation byte") << QByteArray("\xa9") << false << QByteArray();
}

void TestLatin1::converts_or_refuses()
{
    QFETCH(QByteArray, utf8);
    QFETCH(bool, convertible);
    QFETCH(QByteArray, latin1);

    const std::optional<std::string> converted =
        latin1_from_utf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // Empty text converts to an empty string, which is not the same as a refusal.
    QCOMPARE(converted.has_value(), convertible);
    if (converted) {
        QCOMPARE(QByteArray::fromStdString(*converted), latin1);
    }
}

// Against Qt's own codecs, character by character.
void TestLatin1::every_latin1_character_converts()
{
    // The counter is wider than 8 bits so that it can reach 0x100 and end the loop.
    for (char16_t c = 0; c <= 0xff; ++c) {
        const QString character(QChar{c});
        const QByteArray utf8 = character.toUtf8();
        const std::optional<std::string> converted = latin1_from_utf8(utf8.toStdString());
        QVERIFY2(converted.has_value(), qPrintable(QString::number(c, 16)));
        QCOMPARE(QByteArray::fromStdString(*converted), character.toLatin1());
    }
}

QTEST_APPLESS_MAIN(TestLatin1)

#include "test_latin1.moc"
