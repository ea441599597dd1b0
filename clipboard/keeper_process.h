#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tovrelin {

// One tovrelin-clipboard-keeper, started ahead of a copy: it gets ready for the display while it
// waits for its text. Once handed the text it owns the clipboard; our end of its standard input
// stays open for as long as this lives, and the keeper's time starts when it goes (with this,
// or with the program). One platform's file each.
class KeeperProcess
{
public:
    enum class Selection
    {
        Clipboard,
        Primary // X11's select to paste, kept only while the window is open
    };

    // A keeper started beside the program, or nothing, and `failure` says why.
    static std::unique_ptr<KeeperProcess> start(Selection selection, std::string& failure);

    // Our end goes: a keeper with a text starts its time, one without ends.
    ~KeeperProcess();
    KeeperProcess(const KeeperProcess&) = delete;
    KeeperProcess& operator=(const KeeperProcess&) = delete;

    // The UTF-8 text to own; true once the keeper owns the clipboard with it. Otherwise the
    // keeper is told to end, and `failure` says why.
    bool hand(std::string_view utf8, std::string& failure);

    struct Handles;

private:
    explicit KeeperProcess(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles;
};

} // namespace tovrelin
