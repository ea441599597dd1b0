#include "display_failure_exit.h"

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovrelin {

namespace {

// A display that answers at all does so in well under a second, even under a sanitizer.
constexpr std::chrono::seconds answer_time{5};

struct HeldMessage
{
    QtMsgType type;
    std::string file;
    std::string function;
    std::string category;
    int line;
    QString text;
};

std::vector<HeldMessage>& held_messages()
{
    static std::vector<HeldMessage> held;
    return held;
}

// The text of the first held message that matches, its first capture.
std::optional<QString> held_capture(const QRegularExpression& pattern)
{
    for (const HeldMessage& message : held_messages()) {
        const QRegularExpressionMatch match = pattern.match(message.text);
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    return std::nullopt;
}

QString quoted_or_unset(const QString& name, const char* variable)
{
    return name.isEmpty() ? u"(%1 is not set)"_s.arg(QLatin1StringView(variable))
                          : u"\"%1\""_s.arg(name);
}

// What went wrong, as Qt's own messages tell it: the display that could not be opened, the
// platform plugin that does not exist or could not be loaded, or Qt's own first line.
QString cause(const QString& fatal)
{
    if (const auto x11 =
            held_capture(QRegularExpression(u"^could not connect to display (.*)$"_s))) {
        return u"cannot open the X display "_s + quoted_or_unset(*x11, "DISPLAY");
    }
    if (held_capture(QRegularExpression(u"^Failed to create wl_display"_s))) {
        return u"cannot connect to the Wayland display "_s +
               quoted_or_unset(qEnvironmentVariable("WAYLAND_DISPLAY"), "WAYLAND_DISPLAY");
    }
    const QString available =
        QRegularExpression(u"Available platform plugins are: ([^\\n]*?)\\.?$"_s,
                           QRegularExpression::MultilineOption)
            .match(fatal)
            .captured(1);
    const QString offered = available.isEmpty() ? QString() : u" (there are: %1)"_s.arg(available);
    if (const auto missing = held_capture(
            QRegularExpression(u"Could not find the Qt platform plugin \"([^\"]*)\""_s))) {
        return u"there is no Qt platform plugin \"%1\"%2"_s.arg(*missing, offered);
    }
    if (const auto failed = held_capture(
            QRegularExpression(u"Could not load the Qt platform plugin \"([^\"]*)\""_s))) {
        return u"the Qt platform plugin \"%1\" could not be loaded"_s.arg(*failed);
    }
    return fatal.section(u'\n', 0, 0);
}

// Qt's runtime folder is made for features the program does not use; its absence (su, sudo,
// some remote logins) is no news to the user.
bool needless(const QString& text)
{
    return text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"_s);
}

void hold_or_exit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tovrelin: %s\n", qPrintable(cause(text)));
        std::_Exit(1);
    }
    held_messages().push_back({type, context.file ? context.file : "",
                               context.function ? context.function : "",
                               context.category ? context.category : "", context.line, text});
}

#if defined(__unix__)
// The display Qt is about to wait for, as the user named it.
std::string silent_display_report()
{
    const bool wayland = qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"wayland"_s);
    const QString display =
        wayland ? u"the Wayland display "_s +
                      quoted_or_unset(qEnvironmentVariable("WAYLAND_DISPLAY"), "WAYLAND_DISPLAY")
                : u"the X display "_s + quoted_or_unset(qEnvironmentVariable("DISPLAY"), "DISPLAY");
    return (u"tovrelin: "_s + display + u" does not answer\n"_s).toLocal8Bit().toStdString();
}
#endif

} // namespace

DisplayFailureExit::DisplayFailureExit() : previous(qInstallMessageHandler(hold_or_exit))
{
#if defined(__unix__)
    silence_report = silent_display_report();
    watchdog = std::thread([this] {
        std::unique_lock lock(mutex);
        if (!constructed.wait_for(lock, answer_time, [this] { return done; })) {
            std::fputs(silence_report.c_str(), stderr);
            std::_Exit(1);
        }
    });
#endif
}

DisplayFailureExit::~DisplayFailureExit()
{
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    constructed.notify_one();
    if (watchdog.joinable()) {
        watchdog.join();
    }
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : held_messages()) {
        if (needless(message.text)) {
            continue;
        }
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    held_messages().clear();
}

} // namespace tovrelin
