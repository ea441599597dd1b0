#pragma once

#include "text_field.h"

namespace tovrelin {

class SecretClipboard;

// The password's field: its text leaves it only marked as a secret. Copy, cut and the X11
// primary selection all go through the SecretClipboard, and the text cannot be dragged out.
class SecretField : public TextField
{
    Q_OBJECT

public:
    SecretField(int width_in_chars, SecretClipboard& clipboard, QWidget* parent = nullptr);

signals:
    // A copy or a cut has put the selection on the clipboard.
    void copied();

protected:
    void prepare_menu(QMenu& menu) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void copy_secret();
    void cut_secret();
    void publish_selection();

    SecretClipboard& clipboard;
};

} // namespace tovrelin
