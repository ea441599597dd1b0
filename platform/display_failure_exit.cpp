#include "display_failure_exit.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovrelin {

namespace {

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

// The display Qt was asked to open, as the user would name it.
std::string display_name()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray x11 = qgetenv("DISPLAY");
    if (platform.startsWith("wayland") && !wayland.isEmpty()) {
        return "Wayland display \"" + wayland.toStdString() + "\"";
    }
    if (x11.isEmpty()) {
        return "X display (DISPLAY is not set)";
    }
    return "X display \"" + x11.toStdString() + "\"";
}

void hold_or_exit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tovrelin: cannot open the %s\n", display_name().c_str());
        std::_Exit(1);
    }
    held_messages().push_back({type, context.file ? context.file : "",
                               context.function ? context.function : "",
                               context.category ? context.category : "", context.line, text});
}

} // namespace

DisplayFailureExit::DisplayFailureExit() : previous(qInstallMessageHandler(hold_or_exit)) {}

DisplayFailureExit::~DisplayFailureExit()
{
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : held_messages()) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    held_messages().clear();
}

} // namespace tovrelin
