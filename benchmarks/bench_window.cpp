#include "generator/system_random_source.h"
#include "process/large_blocks.h"
#include "window/password_window.h"

#include "tests/shown_window.h"
#include "window/theme.h"

#include <benchmark/benchmark.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>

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

// The most this process has been resident so far, in MiB.
double peak_resident_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The window shown, with a length typed into its length control; null if it could not be
// shown (the benchmark is then marked as failed).
QWidget* shown_with_length(const ShownWindow& shown, benchmark::State& state, const QString& length)
{
    if (!shown.exposed()) {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    shown.find<QAbstractSpinBox>("sp")->findChild<QLineEdit*>()->setText(length);
    return shown.top;
}

} // namespace

// Building and showing the window: the part of start-up that is the program's own.
static void build_and_show_window(benchmark::State& state)
{
    for (auto _ : state) {
        const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                                ShownWindow::Theme::Unchanged);
        benchmark::DoNotOptimize(shown.exposed());
    }
}
BENCHMARK(build_and_show_window)->Unit(benchmark::kMillisecond);

// 600 requests of length 1000 from the generate button: the field keeps no history of them,
// so resident memory hardly moves (counter rss_growth_mib).
static void six_hundred_requests_of_length_1000(benchmark::State& state)
{
    const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                            ShownWindow::Theme::Unchanged);
    QWidget* window = shown_with_length(shown, state, QStringLiteral("1000"));
    if (window == nullptr) {
        return;
    }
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

// Return in the length control until the new password is painted. Run one size per process to
// read its peak memory (counter peak_rss_mib).
static void password_shown_from_return(benchmark::State& state)
{
    const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                            ShownWindow::Theme::Unchanged);
    QWidget* window = shown_with_length(shown, state, QString::number(state.range(0)));
    if (window == nullptr) {
        return;
    }
    auto* length = window->findChild<QAbstractSpinBox*>(QStringLiteral("sp"));
    length->setFocus();
    auto* output = window->findChild<QLineEdit*>(QStringLiteral("entry_ps"));
    for (auto _ : state) {
        QTest::keyClick(length, Qt::Key_Return);
        window->repaint();
        if (output->text().size() != state.range(0)) {
            state.SkipWithError("no password of that length");
            break;
        }
    }
    state.counters["peak_rss_mib"] = peak_resident_mib();
}
BENCHMARK(password_shown_from_return)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Ten million characters of punctuation pasted into the special-character field with Ctrl+V,
// until painted (counter peak_rss_mib); then one request from the generate button with that
// text, until painted (counter request_ms).
static void paste_10_mb_then_request(benchmark::State& state)
{
    const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                            ShownWindow::Theme::Unchanged);
    QWidget* window = shown_with_length(shown, state, QStringLiteral("8"));
    if (window == nullptr) {
        return;
    }
    window->findChild<QCheckBox*>(QStringLiteral("check4"))->setChecked(true);
    auto* special = window->findChild<QLineEdit*>(QStringLiteral("entry"));
    QString pasted = QStringLiteral("!#%&*+,-.:;<=>?@^_~").repeated(10'000'000 / 19 + 1);
    pasted.truncate(10'000'000);
    QGuiApplication::clipboard()->setText(pasted);
    pasted.clear();
    double request_ms = 0;
    for (auto _ : state) {
        special->setFocus();
        special->selectAll();
        QTest::keyClick(special, Qt::Key_V, Qt::ControlModifier);
        window->repaint();
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        window->findChild<QPushButton*>(QStringLiteral("btnp"))->click();
        window->repaint();
        request_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["peak_rss_mib"] = peak_resident_mib();
    state.counters["request_ms"] = request_ms;
}
BENCHMARK(paste_10_mb_then_request)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char* argv[])
{
    tovrelin::keep_large_blocks_mapped(); // as the program's own main() does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tovrelin::apply_theme();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
