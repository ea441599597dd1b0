#pragma once

#include "secret_clipboard.h"

namespace tovrelin {

// Windows: all four marks, the first through Qt and the rest through the Win32 API; at the
// close our copy goes to the keeper, or is removed where it cannot take it, and the reason is
// said on standard error.
class WindowsSecretClipboard final : public SecretClipboard
{
public:
    [[nodiscard]] bool hand_over() override;

protected:
    void add_marks(QMimeData& data) const override;
    void mark_placed_copy() override;
    QString own_mark() const override;
};

} // namespace tovrelin
