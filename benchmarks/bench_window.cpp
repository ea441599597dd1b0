#include "window/pass_word.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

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
