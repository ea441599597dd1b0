/*
 * Decides whether a process is one of the listed clipboard histories with no trace of the secret
 * mark's name in its code. The overload for a PID gathers the executable and the memory maps from
 * /proc and remembers each answer in seen; the static one gives the verdict by searching the files
 * for secret_marks::kde_type. A single file that holds the name is enough for the program to count
 * as knowing the mark.
 */
#include "clipboard_histories.h"

#include "clipboard/secret_marks.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrelin {

const ClipboardHistories::History ClipboardHistories::known[] = {
    {"copyq", "copyq"},          {"parcellite", "parcellite"}, {"diodon", "diodon"},
    {"gpaste-daemon", "gpaste"}, {"xfce4-clipman", "clipman"}, {"fcitx5", "fcitx5"},
};

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the file's bytes hold `needle`, read through a mapping of it.
bool file_names(const std::string& path, std::string_view needle)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status
    {
    };
    bool found = false;
    // mmap fails on a length of zero, so only a regular file with bytes in it is mapped; anything
    // else counts as not holding the needle, as does a file that cannot be opened.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            const std::string_view bytes(static_cast<const char*>(mapped), size);
            found = std::search(bytes.begin(), bytes.end(),
                                std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) !=
                    bytes.end();
            munmap(mapped, size);
        }
    }
    close(fd);
    return found;
}

std::string base_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool ClipboardHistories::ignores_the_mark(const std::string& program, const std::string& maps,
                                          const std::string& root, const std::string& executable)
{
    const std::string name = base_name(program);
    const auto history = std::find_if(std::begin(known), std::end(known),
                                      [&name](const History& h) { return h.program == name; });
    if (history == std::end(known)) {
        return false;
    }
    // Its executable, and the files of its own that it has mapped: its plugins and libraries.
    std::set<std::string> files{executable.empty() ? root + program : executable};
    std::istringstream lines(maps);
    for (std::string line; std::getline(lines, line);) {
        // The path in a maps line starts at its first slash, and lines such as [heap] have none.
        // For diodon, a path like /usr/lib/libdiodon.so is taken; the set drops the repeats of a
        // file mapped in several pieces.
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find(history->code, path) != std::string::npos) {
            files.insert(root + line.substr(path));
        }
    }
    // Files that cannot be read hold no mark, so a listed program with nothing readable counts as
    // ignoring it.
    return std::none_of(files.begin(), files.end(), [](const std::string& file) {
        return file_names(file, secret_marks::kde_type);
    });
}

bool ClipboardHistories::ignores_the_mark(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    // The 22nd field of stat, after the name in brackets, which may hold anything.
    const std::string stat = read_all(proc + "/stat");
    // What follows the last bracket begins with field 3, so the loop reads 20 words and leaves
    // field 22 in started. Without a bracket, npos + 1 wraps to 0, a valid offset even in the
    // empty text of a process that is gone.
    std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
    std::string started;
    for (int field = 3; field <= 22 && fields >> started; ++field) {
    }
    const auto key = std::make_pair(pid, started);
    if (const auto known_one = seen.find(key); known_one != seen.end()) {
        return known_one->second;
    }
    char link[4096];
    // readlink writes no terminator, so the length bounds the string; its -1 on failure becomes an
    // empty name, which is not in the list.
    const ssize_t length = readlink((proc + "/exe").c_str(), link, sizeof link - 1);
    const std::string program(link, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    const std::string name = base_name(program);
    // Its files are read only for a program of the list.
    const bool listed = std::any_of(std::begin(known), std::end(known),
                                    [&name](const History& h) { return h.program == name; });
    // The paths in maps are those the process itself sees, so they are read below its own root,
    // which can differ from ours in a container.
    const bool ignores = listed && ignores_the_mark(program, read_all(proc + "/maps"),
                                                    proc + "/root", proc + "/exe");
    // Keeps the cache bounded; emptying it costs only fresh lookups.
    if (seen.size() > 256) {
        seen.clear();
    }
    seen.emplace(key, ignores);
    return ignores;
}

} // namespace tovrelin
