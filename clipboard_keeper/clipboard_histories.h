#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tovrelin {

// The clipboard histories known to keep whatever they are given, the secret mark or not. Each is
// told apart by its program's name, and by whether its code knows the mark at all: the versions
// that honour it name it (CopyQ from 7.1, fcitx5 from 5.1.9), and those are served as any
// other program is. The keeper refuses the others the text, and so they never have it.
class ClipboardHistories
{
public:
    struct History
    {
        std::string_view program; // the name of its executable
        std::string_view code;    // where its clipboard code is: files whose path holds this
    };
    static const History known[];

    // Whether the process is one of them, in a version that ignores the mark; the answer for a
    // process is looked up once.
    bool ignores_the_mark(pid_t pid);

    // The same for a program whose executable is `program`, whose mapped files are listed in
    // `maps` as /proc/PID/maps lists them; the files are read below `root`, the executable from
    // `executable` where given.
    static bool ignores_the_mark(const std::string& program, const std::string& maps,
                                 const std::string& root = {}, const std::string& executable = {});

private:
    // By PID and the process's start time, which a new process with the same PID does not share.
    std::map<std::pair<pid_t, std::string>, bool> seen;
};

} // namespace tovrelin
