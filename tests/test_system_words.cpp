// Where the system's words come from on Linux: getrandom, /dev/urandom only where the call is
// missing or forbidden, and nothing weaker ever. Each case runs in a child process whose system
// calls a seccomp filter answers as that kind of system would.
#include "generator/system_words.h"

#include <QObject>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 0 lets the call through; anything else is the error it fails with.
void refuse_calls(int getrandom_error, int open_error)
{
    const auto answer = [](int error) -> std::uint32_t {
        return error == 0 ? SECCOMP_RET_ALLOW : SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA);
    };
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, answer(getrandom_error)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, answer(open_error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(4);
    }
}

// The child's wait status after drawing more words than one read brings.
int draw_in_child(int getrandom_error, int open_error)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO); // the message of the refusing case
        refuse_calls(getrandom_error, open_error);
        tovrelin::SystemWords words;
        std::uint32_t seen = 0;
        for (int i = 0; i < 5000; ++i) {
            seen |= words.next();
        }
        _exit(seen != 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

} // namespace

class TestSystemWords : public QObject
{
    Q_OBJECT

private slots:
    void words_come_from_the_system_or_not_at_all_data();
    void words_come_from_the_system_or_not_at_all();
};

void TestSystemWords::words_come_from_the_system_or_not_at_all_data()
{
    QTest::addColumn<int>("getrandom_error");
    QTest::addColumn<int>("open_error");
    QTest::addColumn<bool>("words_given");

    QTest::addRow("getrandom") << 0 << EACCES << true;
    QTest::addRow("no getrandom: /dev/urandom") << ENOSYS << 0 << true;
    QTest::addRow("getrandom forbidden: /dev/urandom") << EPERM << 0 << true;
    QTest::addRow("neither: the process ends") << ENOSYS << EACCES << false;
    QTest::addRow("getrandom failing otherwise: the process ends") << EIO << 0 << false;
}

void TestSystemWords::words_come_from_the_system_or_not_at_all()
{
    QFETCH(int, getrandom_error);
    QFETCH(int, open_error);
    QFETCH(bool, words_given);

    const int status = draw_in_child(getrandom_error, open_error);
    if (words_given) {
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(QString::number(status)));
    } else {
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT,
                 qPrintable(QString::number(status)));
    }
}

QTEST_APPLESS_MAIN(TestSystemWords)
#include "test_system_words.moc"
