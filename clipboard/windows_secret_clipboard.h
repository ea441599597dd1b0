#pragma once

#include "keeper_clipboard.h"

namespace tovrelin {

// Windows: the keeper's, and where Qt holds a copy instead, all four marks, the first through
// Qt and the rest through the Win32 API.
class WindowsSecretClipboard final : public KeeperClipboard
{
protected:
    void add_marks(QMimeData& data) const override;
    void mark_placed_copy() override;
    QString own_mark() const override;
};

} // namespace tovrelin
