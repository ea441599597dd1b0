#pragma once

#include "text_field.h"

namespace tovrelin {

// The password's field: its text leaves it only marked as a secret. Copy, cut and the X11
// primary selection all go through put_secret, and the text cannot be dragged out.
class SecretField : public TextField
{
    Q_OBJECT

public:
    explicit SecretField(int width_in_chars, QWidget* parent = nullptr);

protected:
    void prepare_menu(QMenu& menu) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void copy_secret();
    void cut_secret();
    void publish_selection();
};

} // namespace tovrelin
