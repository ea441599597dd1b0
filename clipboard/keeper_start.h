#pragma once

#include <QString>

namespace tovrelin {

// Starts tovrelin-clipboard-keeper with the text, to keep it for the time the environment allows
// (two minutes unless shortened); true once the keeper holds the clipboard. A keeper that is too
// late is told to end, and empties the clipboard as it does.
bool start_keeper(const QString& text);

} // namespace tovrelin
