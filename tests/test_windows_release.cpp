// The files handed out beside the Windows program: the licences of what Qt compiled in, the
// README, and Qt's corresponding source.
#include "windows_build.h"

using namespace windows_build;

class TestWindowsRelease : public QObject, public WindowsBuild
{
    Q_OBJECT

private slots:
    void initTestCase() { prepare(Files); }
    void licences_follow_what_was_compiled_data();
    void licences_follow_what_was_compiled();
    void readme_and_licences_name_the_source();
    void qt_source_is_complete();
    void no_file_names_the_build_machine();
};

void TestWindowsRelease::licences_follow_what_was_compiled_data()
{
    QTest::addColumn<QString>("component"); // its Id in Qt's qt_attribution.json
    QTest::addColumn<bool>("shipped");
    // Compiled into Qt Core and Qt GUI for Windows.
    QTest::newRow("PCRE2") << u"pcre2"_s << true;
    QTest::newRow("zlib") << u"zlib"_s << true;
    QTest::newRow("HarfBuzz") << u"harfbuzz-ng"_s << true;
    QTest::newRow("libpng") << u"libpng"_s << true;
    QTest::newRow("double-conversion") << u"doubleconversion"_s << true;
    // In Qt's source but not in what is shipped: switched off, or for other systems. (Qt 6.4
    // embedded the sRGB profile of PDF/A files into Qt GUI whatever the options; 6.8 only with
    // PDF, which is off.)
    QTest::newRow("ICC sRGB profile, off with PDF") << u"icc-srgb-color-profile"_s << false;
    QTest::newRow("FreeType, off") << u"freetype"_s << false;
    QTest::newRow("libjpeg, off") << u"libjpeg"_s << false;
    QTest::newRow("md4c, off with Markdown") << u"md4c"_s << false;
    QTest::newRow("forkfd, Unix only") << u"forkfd"_s << false;
    QTest::newRow("xcb-xinput, X11 only") << u"xcb-xinput"_s << false;
}

void TestWindowsRelease::licences_follow_what_was_compiled()
{
    QFETCH(QString, component);
    QFETCH(bool, shipped);
    const QString notice = portable() + u"/licenses/qt-third-party/"_s + component + u".txt"_s;
    QCOMPARE(QFileInfo::exists(notice), shipped);
    if (shipped) {
        // Its copyright and its whole licence text, not just a name.
        const QString text = QString::fromUtf8(contents(notice));
        QVERIFY2(text.contains(QRegularExpression(u"copyright|\\(c\\)|©"_s,
                                                  QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(notice));
        const qsizetype licence = text.indexOf(QString(72, u'-'));
        QVERIFY2(licence > 0 && text.size() - licence > 400, qPrintable(notice));
    }
}

void TestWindowsRelease::readme_and_licences_name_the_source()
{
    const QString source_archive = u"tovrelin-"_s + version + u"-windows-qt-source.tar.xz"_s;
    QVERIFY2(QFileInfo::exists(build + u'/' + source_archive), qPrintable(source_archive));
    QVERIFY(contents(build + u"/SHA256SUMS"_s).contains(source_archive.toUtf8()));

    // For Notepad: UTF-8 with a byte-order mark, CRLF; Chinese first, then English.
    const QByteArray readme = contents(portable() + u"/README.txt"_s);
    QVERIFY(readme.startsWith("\xef\xbb\xbf"));
    QCOMPARE(readme.count("\n"), readme.count("\r\n"));
    const QString text = QString::fromUtf8(readme);
    const qsizetype chinese = text.indexOf(u"随机密码生成器"_s);
    const qsizetype english = text.indexOf(u"random password generator"_s);
    QVERIFY(chinese > 0 && english > chinese);
    // Every placeholder filled, Qt's version among them.
    QVERIFY2(!text.contains(u'@'), qPrintable(text));
    QVERIFY(QRegularExpression(u"Qt 6\\.\\d+\\.\\d+ "_s).match(text).hasMatch());
    for (const QString& part : {u"self.copy_to_main"_s, u"LGPL"_s, source_archive}) {
        QVERIFY2(text.left(english).contains(part) && text.mid(english).contains(part),
                 qPrintable(part));
    }

    const QString licenses = portable() + u"/licenses/"_s;
    QCOMPARE(QString::fromUtf8(contents(licenses + u"Tovrelin.txt"_s)).remove(u'\r'),
             QString::fromUtf8(contents(QString::fromUtf8(TOVRELIN_LICENSE))));
    QVERIFY(contents(licenses + u"LGPL-3.0.txt"_s).contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    QVERIFY(contents(licenses + u"GPL-3.0.txt"_s).contains("GNU GENERAL PUBLIC LICENSE"));
    QVERIFY(contents(licenses + u"Qt.txt"_s).contains(source_archive.toUtf8()));

    // Each of the compiler's runtime libraries has its notice; GCC's with its exception.
    QByteArray runtime_notices;
    for (const QFileInfo& notice : QDir(licenses + u"runtime"_s).entryInfoList(QDir::Files)) {
        runtime_notices += contents(notice.filePath());
    }
    const QStringList libraries =
        QDir(portable()).entryList({u"*.dll"_s}, QDir::Files).filter(QRegularExpression(u"^lib"_s));
    QCOMPARE(libraries.size(), 4);
    for (const QString& library : libraries) {
        QVERIFY2(runtime_notices.contains(library.toUtf8()), qPrintable(library));
    }
    QVERIFY(runtime_notices.contains("GCC RUNTIME LIBRARY EXCEPTION"));
}

void TestWindowsRelease::qt_source_is_complete()
{
    // Debian's source package unpacks and checks out against its .dsc, with Debian's patches;
    // Tovrelin's patch then applies to it; the build commands, which name the packages that
    // built it, are a valid script.
    QTemporaryDir unpacked_source;
    int status = -1;
    tool(u"tar"_s,
         {u"-xJf"_s, build + u"/tovrelin-"_s + version + u"-windows-qt-source.tar.xz"_s, u"-C"_s,
          unpacked_source.path(), u"--strip-components=1"_s},
         &status, {}, 120000);
    QCOMPARE(status, 0);
    const QDir source(unpacked_source.path());
    const QStringList dsc = source.entryList({u"qt6-base_*.dsc"_s});
    QCOMPARE(dsc.size(), 1);
    const QString errors =
        tool(u"dpkg-source"_s,
             {u"--no-copy"_s, u"-x"_s, source.filePath(dsc.first()), source.filePath(u"qt"_s)},
             &status, {}, 300000);
    QVERIFY2(status == 0, qPrintable(errors));
    tool(u"patch"_s,
         {u"--dry-run"_s, u"-s"_s, u"-p1"_s, u"-d"_s, source.filePath(u"qt"_s), u"-i"_s,
          source.filePath(u"build-windows-qt.patch"_s)},
         &status);
    QCOMPARE(status, 0);
    QVERIFY(source.exists(u"mingw-w64-x86_64.cmake"_s));
    const QByteArray script = contents(source.filePath(u"build.sh"_s));
    for (const char* part :
         {"build-windows-qt.patch", "debian/patches/series", "-DFEATURE_system_zlib=OFF",
          "mingw-w64-x86_64.cmake", "-ffile-prefix-map", "g++-mingw-w64-x86-64-posix",
          "qt6-base-dev-tools"}) {
        QVERIFY2(script.contains(part), part);
    }
    tool(u"sh"_s, {u"-n"_s, source.filePath(u"build.sh"_s)}, &status);
    QCOMPARE(status, 0);
}

// Neither Qt's build folders nor this checkout's path are carried in what is shipped.
void TestWindowsRelease::no_file_names_the_build_machine()
{
    const QString checkout = QFileInfo(QString::fromUtf8(TOVRELIN_LICENSE)).path();
    QDirIterator files(portable(), {u"*.dll"_s, u"*.exe"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        const QByteArray bytes = contents(file);
        for (const QByteArray& path :
             {QByteArray("build-qt-windows-"), QByteArray("/src/qt6-base-"), checkout.toUtf8()}) {
            QVERIFY2(!bytes.contains(path), qPrintable(file + u" holds "_s + path));
        }
        ++checked;
    }
    QVERIFY(checked >= 5); // the two programs and Qt's three libraries at least
}

QTEST_MAIN(TestWindowsRelease)
#include "test_windows_release.moc"
