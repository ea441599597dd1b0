// Secrets do not outlive their use: every block the generator frees has been wiped first, and
// random words are wiped once drawn. This executable replaces the global allocation functions
// to look at each block as it is freed.
#include "generator/password_generator.h"
#include "generator/system_random_source.h"
#include "generator/system_words.h"

#include "class_flags.h"
#include "test_texts.h"

#include <QObject>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// While set, every block freed with its size is checked for bytes left over.
bool watching = false;
std::size_t blocks_checked = 0;
std::size_t blocks_with_secrets = 0;

void check_freed(const void* block, std::size_t size)
{
    if (!watching || block == nullptr) {
        return;
    }
    ++blocks_checked;
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            ++blocks_with_secrets;
            return;
        }
    }
}

} // namespace

// malloc and free underneath, so that a sanitizer sees matching pairs.
void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t size) noexcept
{
    check_freed(block, size);
    std::free(block);
}
void operator delete[](void* block, std::size_t size) noexcept
{
    check_freed(block, size);
    std::free(block);
}

class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void freed_memory_is_wiped_data();
    void freed_memory_is_wiped();
    void drawn_random_words_are_wiped();
};

void TestSecrets::freed_memory_is_wiped_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("length");

    // Each way of drawing, a shuffled array or a hashed store, short and long.
    QTest::addRow("start-up request, hashed store") << u"1110"_s << default_special << u"8"_s;
    QTest::addRow("shuffled array, 100000") << u"1111"_s << default_special << u"100000"_s;
    QTest::addRow("shuffled array, 60 of 104") << u"1000"_s << default_special << u"60"_s;
    QTest::addRow("hashed store, long special text")
        << u"1001"_s << QString(100000, u'#') << u"300"_s;
    QTest::addRow("refused draws, digits first") << u"0011"_s << default_special << u"40"_s;
}

void TestSecrets::freed_memory_is_wiped()
{
    QFETCH(QString, classes);
    QFETCH(QString, special);
    QFETCH(QString, length);

    tovrelin::SystemRandomSource source;
    tovrelin::PasswordGenerator generator(source);
    const tovrelin::GenerationOptions options = options_for(classes, special, length);
    blocks_checked = 0;
    blocks_with_secrets = 0;
    for (int request = 0; request < 5; ++request) {
        // Only what the generator frees: the password it returns is the caller's to wipe.
        watching = true;
        const tovrelin::GenerationResult result = generator.generate(options);
        watching = false;
        QCOMPARE(result.kind, tovrelin::ResultKind::Password);
    }
    QVERIFY(blocks_checked >= 5); // the positions at least are freed on every request
    QCOMPARE(blocks_with_secrets, std::size_t{0});
}

// The buffer of system words keeps only words still to come: those handed out are zero at once.
void TestSecrets::drawn_random_words_are_wiped()
{
    auto words = std::make_unique<tovrelin::SystemWords>();
    constexpr int draws = 600;
    std::uint32_t seen = 0;
    for (int i = 0; i < draws; ++i) {
        seen |= words->next();
    }
    QVERIFY(seen != 0);
    const auto* memory = reinterpret_cast<const std::uint32_t*>(words.get());
    std::size_t zero = 0;
    for (std::size_t i = 0; i < sizeof(tovrelin::SystemWords) / sizeof(std::uint32_t); ++i) {
        zero += memory[i] == 0 ? 1 : 0;
    }
    // A fair 32-bit word is zero once in four thousand million: the zeros are the wiped ones.
    QVERIFY2(zero >= draws, qPrintable(QString::number(zero)));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
