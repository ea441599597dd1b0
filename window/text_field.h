#pragma once

#include <QClipboard>
#include <QLineEdit>

class QMenu;

namespace tovrelin {

// A single-line field of a given width in characters that holds text of any length.
// - A long text stops the caret blinking while the field has the focus: each blink repaints the
//   line, and Qt shapes the whole text again for it.
// - A large paste or drop goes in as one edit without undo records: Qt keeps one record a
//   character, which for megabytes costs seconds and hundreds of megabytes.
// - A huge text is not laid out: Qt would shape all of it on every change and every repaint,
//   seconds and hundreds of megabytes for ten million characters. The field then shows the
//   start of its text, drawn by itself without a caret, and keeps the whole text for whoever
//   reads it or edits it.
// - A secret field (the password) lets its text leave only marked as a secret: copy, cut and
//   the selection all go through put_secret, and it cannot be dragged out.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    // Longer texts keep a steady caret; far more than any password that is read character by
    // character, and below what a blink costs noticeably.
    static constexpr qsizetype steady_caret_length = 2000;
    // Longer pastes skip the undo records.
    static constexpr qsizetype large_paste = 4096;
    // Longer texts are not laid out; the longest password still is.
    static constexpr qsizetype huge_text = 1'000'000;

    explicit TextField(int width_in_chars, QWidget* parent = nullptr);

    void set_secret(bool secret);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool paste_large(QClipboard::Mode mode);
    void insert_without_undo(const QString& text);
    void copy_secret();
    void cut_secret();
    void publish_selection();
    void rewire_menu(QMenu* menu);
    void update_caret();
    void update_layout_mode(qsizetype length);

    int width_in_chars;
    bool secret = false;
};

} // namespace tovrelin
