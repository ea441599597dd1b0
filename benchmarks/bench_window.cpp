#include "window/pass_word.h"

#include <benchmark/benchmark.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

// Resident memory of this process now, in MiB.
double resident_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

} // namespace

// Building and showing the window: the part of start-up that is the program's own.
static void build_and_show_window(benchmark::State& state)
{
    for (auto _ : state) {
        tovrelin::PassWord pass_word;
        pass_word.window()->show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(pass_word.window()));
    }
}
BENCHMARK(build_and_show_window)->Unit(benchmark::kMillisecond);

// 600 requests of length 1000 from the generate button: the field keeps no history of them,
// so resident memory hardly moves (counter rss_growth_mib).
static void six_hundred_requests_of_length_1000(benchmark::State& state)
{
    tovrelin::PassWord pass_word;
    QWidget* window = pass_word.window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    window->findChild<QAbstractSpinBox*>(QStringLiteral("sp"))
        ->findChild<QLineEdit*>()
        ->setText(QStringLiteral("1000"));
    auto* generate = window->findChild<QPushButton*>(QStringLiteral("btnp"));
    generate->click(); // the first request allocates what every later one reuses
    QApplication::processEvents();
    const double before = resident_mib();
    for (auto _ : state) {
        for (int request = 0; request < 600; ++request) {
            generate->click();
            QApplication::processEvents();
        }
    }
    state.counters["rss_growth_mib"] = resident_mib() - before;
}
BENCHMARK(six_hundred_requests_of_length_1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
