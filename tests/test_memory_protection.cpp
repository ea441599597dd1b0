// Another process of the same user can neither read the program's memory nor make it leave a
// core file once protect_process_memory has run; without it, both can (the control rows).
#include "process/memory_protection.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// Runs body in a child process as the user nobody, protected or not; its exit status.
template <typename Body> int as_nobody(bool protect, const QString& folder, Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.toLocal8Bit().constData()) != 0 || setgid(nobody) != 0 ||
            setuid(nobody) != 0) {
            _exit(3);
        }
        // Changing the user made this process undumpable; a program started as nobody is not.
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        if (protect) {
            tovrelin::protect_process_memory();
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

} // namespace

class TestMemoryProtection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void memory_is_closed_to_the_same_user_data();
    void memory_is_closed_to_the_same_user();
    void no_core_file_data();
    void no_core_file();

private:
    QTemporaryDir folder;
};

void TestMemoryProtection::initTestCase()
{
    if (geteuid() != 0) {
        QSKIP("needs root: the processes run as the user nobody");
    }
    QVERIFY(folder.isValid());
    QVERIFY(chown(folder.path().toLocal8Bit().constData(), nobody, nobody) == 0);
}

void TestMemoryProtection::memory_is_closed_to_the_same_user_data()
{
    QTest::addColumn<bool>("protect");
    QTest::addRow("protected") << true;
    QTest::addRow("not protected (control)") << false;
}

// A second process of the same user opens /proc/PID/mem, as gcore and any debugger would.
void TestMemoryProtection::memory_is_closed_to_the_same_user()
{
    QFETCH(bool, protect);

    const int status = as_nobody(protect, folder.path(), [] {
        const pid_t target = getpid();
        const pid_t reader = fork();
        if (reader == 0) {
            const QByteArray path = "/proc/" + QByteArray::number(target) + "/mem";
            _exit(open(path.constData(), O_RDONLY) >= 0 ? 0 : 1);
        }
        int reader_status = 0;
        waitpid(reader, &reader_status, 0);
        return WIFEXITED(reader_status) ? WEXITSTATUS(reader_status) : 2;
    });
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), protect ? 1 : 0);
}

void TestMemoryProtection::no_core_file_data()
{
    QTest::addColumn<bool>("protect");
    QTest::addRow("protected") << true;
    QTest::addRow("not protected (control)") << false;
}

// A crash leaves no core file in the working directory, even where the user allowed them.
void TestMemoryProtection::no_core_file()
{
    QFETCH(bool, protect);

    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!pattern.open(QIODevice::ReadOnly) || pattern.readAll().startsWith('|')) {
        QSKIP("core files go to a program here, not to the working directory");
    }
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files)) {
        dir.remove(name);
    }
    const int status = as_nobody(protect, folder.path(), [] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited); // refused once protected: the hard limit is 0
        std::signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
        return 0;
    });
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);
    const QStringList left = dir.entryList(QDir::Files);
    QCOMPARE(left.isEmpty(), protect);
}

QTEST_APPLESS_MAIN(TestMemoryProtection)
#include "test_memory_protection.moc"
