/*
 * Checks the embedded window icon from its Base64 text up to the picture Qt shows. Each test that
 * needs the file's bytes decodes them afresh through decoded_icon, so a byte damaged for one row
 * never reaches another. The layout relied on throughout is a 22-byte icon directory, a 40-byte
 * bitmap header, 64 x 64 pixels of 4 bytes and a 512-byte mask: 22 + 40 + 16384 + 512 = 16958
 * bytes. decode_ico has to agree with Qt's own ICO reader on the intact file and give a null image
 * for the damaged ones.
 */
#include "icon/icon_text.h"
#include "icon/window_icon.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QTest>
#include <QtEndian>

using tovrelin::icon_ico_base64;

namespace {

QByteArray decoded_icon()
{
    // The explicit length means the text needs no terminating NUL. Without the abort option Qt
    // would skip invalid characters silently instead of stopping at them.
    return QByteArray::fromBase64(
        QByteArray(icon_ico_base64.data(), qsizetype(icon_ico_base64.size())),
        QByteArray::AbortOnBase64DecodingErrors);
}

} // namespace

class TestIcon : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: header_fields runs once for each row that header_fields_data
    // adds, and the malformed-file pair works the same way.
    void text_is_one_line_of_standard_base64();
    void header_fields_data();
    void header_fields();
    void every_pixel_is_opaque_and_none_masked();
    void loads_as_the_window_icon();
    void decoded_as_qt_reads_it();
    void malformed_files_give_no_picture_data();
    void malformed_files_give_no_picture();
};

void TestIcon::text_is_one_line_of_standard_base64()
{
    QCOMPARE(icon_ico_base64.size(), std::size_t{22612});
    const auto padding = icon_ico_base64.find('=');
    // One '=' at the very end means the last group of four characters carries two bytes: 22612 / 4
    // * 3 - 1 = 16958, the size checked below.
    QCOMPARE(padding, icon_ico_base64.size() - 1);
    for (const char c : icon_ico_base64.substr(0, padding)) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        QVERIFY2(alphabet, QByteArray(1, c).constData());
    }
    QCOMPARE(decoded_icon().size(), 16958);
}

void TestIcon::header_fields_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bytes");
    // QFETCH needs the exact column type, which is why the values are written as LL literals.
    QTest::addColumn<qint64>("value");

    QTest::addRow("reserved") << 0 << 2 << 0LL;
    QTest::addRow("type icon") << 2 << 2 << 1LL;
    QTest::addRow("one image") << 4 << 2 << 1LL;
    QTest::addRow("width") << 6 << 1 << 64LL;
    QTest::addRow("height") << 7 << 1 << 64LL;
    QTest::addRow("no palette") << 8 << 1 << 0LL;
    QTest::addRow("entry reserved") << 9 << 1 << 0LL;
    QTest::addRow("planes") << 10 << 2 << 1LL;
    QTest::addRow("bits per pixel") << 12 << 2 << 32LL;
    QTest::addRow("image size") << 14 << 4 << 16936LL;
    QTest::addRow("image offset") << 18 << 4 << 22LL;
    QTest::addRow("info header size") << 22 << 4 << 40LL;
    QTest::addRow("bitmap width") << 26 << 4 << 64LL;
    // The stored height counts the colour rows and the mask rows together: 64 + 64 = 128.
    QTest::addRow("bitmap height, pixels and mask") << 30 << 4 << 128LL;
    QTest::addRow("bitmap planes") << 34 << 2 << 1LL;
    QTest::addRow("bitmap bits per pixel") << 36 << 2 << 32LL;
    QTest::addRow("uncompressed") << 38 << 4 << 0LL;
    QTest::addRow("pixel block size") << 42 << 4 << 16384LL;
    QTest::addRow("horizontal resolution") << 46 << 4 << 0LL;
    QTest::addRow("vertical resolution") << 50 << 4 << 0LL;
    QTest::addRow("colours used") << 54 << 4 << 0LL;
    QTest::addRow("important colours") << 58 << 4 << 0LL;
}

void TestIcon::header_fields()
{
    QFETCH(int, offset);
    QFETCH(int, bytes);
    QFETCH(qint64, value);

    const QByteArray ico = decoded_icon();
    const auto* at = reinterpret_cast<const uchar*>(ico.constData()) + offset;
    // One-byte fields keep this value; wider ones are read again as little-endian, whatever the
    // byte order of the host.
    qint64 actual = at[0];
    if (bytes == 2) {
        actual = qFromLittleEndian<quint16>(at);
    } else if (bytes == 4) {
        actual = qFromLittleEndian<qint32>(at);
    }
    QCOMPARE(actual, value);
}

void TestIcon::every_pixel_is_opaque_and_none_masked()
{
    const QByteArray ico = decoded_icon();
    // Makes sure the size field at offset 14 can be read before the next line does so.
    QVERIFY(18 + 4 <= ico.size());
    QCOMPARE(22 + qFromLittleEndian<quint32>(ico.constData() + 14), quint32(ico.size()));
    for (int pixel = 0; pixel < 64 * 64; ++pixel) {
        // The pixels start at 22 + 40 = 62 and alpha is the fourth byte of each, so pixel 0 has it
        // at 65 and pixel 4095 at 16445, just before the mask.
        QCOMPARE(uchar(ico[62 + 4 * pixel + 3]), uchar(255));
    }
    for (int i = 62 + 16384; i < ico.size(); ++i) {
        QCOMPARE(ico[i], '\0');
    }
    // The mask has one bit a pixel, 64 rows of 8 bytes. The loop above would also pass with no
    // mask bytes at all, so their number is checked too.
    QCOMPARE(ico.size() - (62 + 16384), 512);
}

void TestIcon::loads_as_the_window_icon()
{
    const QIcon icon = tovrelin::window_icon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(64, 64)));
    const QImage image = icon.pixmap(64, 64).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(image.pixel(63, 63)), 255);
}

// The icon is decoded without Qt's image plugins; the plugin is the reference for the picture:
// rows bottom-up, bytes blue, green, red, alpha.
void TestIcon::decoded_as_qt_reads_it()
{
    const QByteArray ico = decoded_icon();
    const QImage ours = tovrelin::decode_ico(ico);
    const QImage reference = QImage::fromData(ico, "ICO");
    // Without this, a missing ICO plugin would show up only as a difference between pictures.
    QVERIFY(!reference.isNull());
    QCOMPARE(ours.convertToFormat(QImage::Format_ARGB32),
             reference.convertToFormat(QImage::Format_ARGB32));
    // The picture is not symmetric, so a flipped or channel-swapped reading would differ.
    QVERIFY(ours.pixel(32, 5) != ours.pixel(32, 58));
}

// Each row spoils one thing in an otherwise intact file. A value replaces a single byte, the low
// one of its little-endian field, so 64 at offset 30 turns the height 128 into 64.
void TestIcon::malformed_files_give_no_picture_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value"); // -1: cut the file short at offset

    QTest::addRow("not an icon (type 2)") << 2 << 2;
    QTest::addRow("two images") << 4 << 2;
    QTest::addRow("image elsewhere") << 18 << 30;
    QTest::addRow("other header size") << 22 << 12;
    QTest::addRow("height not doubled") << 30 << 64;
    QTest::addRow("24 bits a pixel") << 36 << 24;
    QTest::addRow("compressed") << 38 << 3;
    // Offset 5000 lies past the 62 bytes of headers, so they are whole and only the pixels run
    // short.
    QTest::addRow("cut in the pixels") << 5000 << -1;
    QTest::addRow("cut in the header") << 10 << -1;
}

void TestIcon::malformed_files_give_no_picture()
{
    QFETCH(int, offset);
    QFETCH(int, value);

    QByteArray ico = decoded_icon();
    if (value < 0) {
        ico.truncate(offset);
    } else {
        ico[offset] = static_cast<char>(value);
    }
    QVERIFY(tovrelin::decode_ico(ico).isNull());
}

// Making a pixmap from the icon needs a GUI application object, which this main creates.
QTEST_MAIN(TestIcon)
#include "test_icon.moc"
