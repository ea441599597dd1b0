// The Windows keeper's wait: the deadline is looked at before each message and waited on with
// them, so a program that posts messages to the keeper without pause cannot hold it past its
// time. (Wine makes a WM_TIMER even under such a flood, so it could not show the old timer's
// weakness; this shows the wait that replaced it.)
#include "clipboard_keeper/message_wait_win.h"

#include <QTest>

#include <windows.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<long> dispatched{0};

LRESULT CALLBACK count(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_USER + 1) {
        ++dispatched;
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

HWND message_window()
{
    WNDCLASSW description{};
    description.lpfnWndProc = count;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"TovrelinTestKeeperWait";
    RegisterClassW(&description);
    return CreateWindowExW(0, description.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           description.hInstance, nullptr);
}

} // namespace

class TestKeeperWait : public QObject
{
    Q_OBJECT

private slots:
    void deadline_wins_over_messages_data();
    void deadline_wins_over_messages();
};

void TestKeeperWait::deadline_wins_over_messages_data()
{
    QTest::addColumn<int>("deadline_ms");
    QTest::addColumn<bool>("flood");      // another thread posts without pause
    QTest::addColumn<int>("queued");      // posted before the wait begins
    QTest::addColumn<bool>("quit_first"); // WM_QUIT among them

    QTest::addRow("a flood of posted messages") << 1000 << true << 0 << false;
    QTest::addRow("a deadline already past: no queued message first") << 0 << false << 100 << false;
    QTest::addRow("ended before its time") << 60000 << false << 1 << true;
}

void TestKeeperWait::deadline_wins_over_messages()
{
    QFETCH(int, deadline_ms);
    QFETCH(bool, flood);
    QFETCH(int, queued);
    QFETCH(bool, quit_first);

    const HWND window = message_window();
    QVERIFY(window != nullptr);
    dispatched = 0;
    for (int i = 0; i < queued; ++i) {
        PostMessageW(window, WM_USER + 1, 0, 0);
    }
    if (quit_first) {
        PostQuitMessage(0);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> posted{0};
    std::thread poster;
    if (flood) {
        poster = std::thread([&] {
            while (!stop) {
                if (PostMessageW(window, WM_USER + 1, 0, 0) != FALSE) {
                    ++posted;
                }
            }
        });
    }
    const tovrelin::MessageDeadline deadline(static_cast<DWORD>(deadline_ms));
    const ULONGLONG start = GetTickCount64();
    const bool timed_out = tovrelin::dispatch_until(deadline);
    const ULONGLONG took = GetTickCount64() - start;
    stop = true;
    if (poster.joinable()) {
        poster.join();
    }
    DestroyWindow(window);
    MSG left;
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    }

    QCOMPARE(timed_out, !quit_first);
    if (flood) {
        QVERIFY2(posted > 1000 && dispatched > 0, "no flood reached the wait");
        // The promise is the deadline; the margin is the machine's, not the wait's.
        QVERIFY2(took < static_cast<ULONGLONG>(deadline_ms) + 2000,
                 qPrintable(QString::number(took)));
    }
    if (deadline_ms == 0) {
        QCOMPARE(dispatched.load(), 0L);
    }
}

QTEST_APPLESS_MAIN(TestKeeperWait)
#include "test_keeper_wait.moc"
