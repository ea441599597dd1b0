/*
 * Checks the ChaCha20 key stream first against known blocks, then against itself. The known blocks
 * come from a table of key, nonce, counter and expected bytes, which ties single blocks to the
 * standard. The batch test needs no expected bytes: it makes the same blocks in one call and in
 * separate calls, and the two must agree.
 */
#include "generator/chacha20.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

#include <vector>

using tovrelin::ChaCha20;

// QFETCH and addColumn carry values through QVariant, which needs these types declared, outside
// any namespace.
Q_DECLARE_METATYPE(ChaCha20::Key)
Q_DECLARE_METATYPE(ChaCha20::Nonce)

namespace {

// The key stream as the RFC prints it: words serialised little-endian.
QByteArray serialised(const std::vector<std::uint32_t>& words)
{
    QByteArray bytes;
    for (const std::uint32_t word : words) {
        // The lowest byte goes first: the word 0xe4e7f110 becomes 10 f1 e7 e4, as the first row's
        // stream begins.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>((word >> shift) & 0xFF));
        }
    }
    return bytes;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
class TestChaCha20 : public QObject
{
    Q_OBJECT

private slots:
    void rfc_8439_blocks_data();
    void rfc_8439_blocks();
    void a_batch_equals_its_blocks_one_by_one();
};

void TestChaCha20::rfc_8439_blocks_data()
{
    QTest::addColumn<ChaCha20::Key>("key");
    QTest::addColumn<ChaCha20::Nonce>("nonce");
    QTest::addColumn<quint32>("counter");
    QTest::addColumn<QByteArray>("stream");

    // Key and nonce are given as little-endian words, so the key bytes 00 01 02 03 are written
    // 0x03020100.
    QTest::addRow("2.3.2: key 00..1f, counter 1")
        << ChaCha20::Key{0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c,
                         0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c}
        << ChaCha20::Nonce{0x09000000, 0x4a000000, 0x00000000} << quint32{1}
        << QByteArray::fromHex("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                               "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e");
    QTest::addRow("A.1 #1: all zero")
        << ChaCha20::Key{} << ChaCha20::Nonce{} << quint32{0}
        << QByteArray::fromHex("76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836"
                               "efcc8b770dc7da41597c5157488d7724e03fb8d84a376a43b8f4"
                               "1518a11cc387b669b2ee6586");
}

void TestChaCha20::rfc_8439_blocks()
{
    QFETCH(ChaCha20::Key, key);
    QFETCH(ChaCha20::Nonce, nonce);
    QFETCH(quint32, counter);
    QFETCH(QByteArray, stream);

    std::vector<std::uint32_t> words(ChaCha20::block_words);
    ChaCha20::key_stream(key, nonce, counter, words.data(), 1);
    QCOMPARE(serialised(words).toHex(), stream.toHex());
}

// Blocks are made several at a time; every block of a batch, the ragged end included, must be
// the block of its own counter.
void TestChaCha20::a_batch_equals_its_blocks_one_by_one()
{
    const ChaCha20::Key key{1, 2, 3, 4, 5, 6, 7, 8};
    const ChaCha20::Nonce nonce{9, 10, 11};
    const std::size_t blocks = 19;
    std::vector<std::uint32_t> batch(blocks * ChaCha20::block_words);
    // The counter starts 16 short of its 32-bit wrap: blocks 0 to 15 use 0xFFFFFFF0 to 0xFFFFFFFF,
    // and blocks 16 to 18 use 0, 1 and 2. The sum below wraps in the same way, as unsigned
    // arithmetic does.
    ChaCha20::key_stream(key, nonce, 0xFFFFFFF0u, batch.data(), blocks);
    for (std::size_t k = 0; k < blocks; ++k) {
        std::vector<std::uint32_t> single(ChaCha20::block_words);
        ChaCha20::key_stream(key, nonce, 0xFFFFFFF0u + static_cast<std::uint32_t>(k), single.data(),
                             1);
        const std::vector<std::uint32_t> in_batch(
            batch.begin() + static_cast<std::ptrdiff_t>(k * ChaCha20::block_words),
            batch.begin() + static_cast<std::ptrdiff_t>((k + 1) * ChaCha20::block_words));
        QVERIFY2(in_batch == single, qPrintable(QString::number(k)));
    }
}

QTEST_GUILESS_MAIN(TestChaCha20)
#include "test_chacha20.moc"
