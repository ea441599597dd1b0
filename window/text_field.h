#pragma once

#include <QLineEdit>

namespace tovrelin {

// A single-line field of a given width in characters that holds text of any length: a long
// text keeps a steady caret (SteadyCaret), a large paste or drop skips the undo records
// (large_paste), a huge text is drawn without being laid out (huge_text). A secret field (the
// password) lets its text leave only marked as a secret (secret_copies), and it cannot be
// dragged out.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextField(int width_in_chars, QWidget* parent = nullptr);

    void set_secret(bool secret);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int width_in_chars;
    bool secret = false;
};

} // namespace tovrelin
