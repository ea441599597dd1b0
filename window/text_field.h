#pragma once

#include <QClipboard>
#include <QLineEdit>

class QMenu;

namespace tovrelin {

// A single-line field of a given width in characters that holds text of any length:
// - a long text keeps a steady caret: each blink repaints the line, and Qt shapes the whole
//   text again for it;
// - a large paste or drop goes in as one edit without undo records: Qt keeps one record a
//   character, which for megabytes costs seconds and hundreds of megabytes;
// - a huge text is not laid out at all: Qt would shape all of it on every change and repaint.
//   The field shows the start of it, drawn here without a caret, and keeps the whole text for
//   whoever reads or edits it, screen readers included.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    // Longer texts keep a steady caret; far more than any password read character by
    // character, and below what a blink costs noticeably.
    static constexpr qsizetype long_text = 2000;
    // Longer pastes and drops skip the undo records.
    static constexpr qsizetype large_paste = 4096;
    // Longer texts are not laid out; the longest password still is.
    static constexpr qsizetype huge_text = 1'000'000;

    explicit TextField(int width_in_chars, QWidget* parent = nullptr);

    // Whether the text is too long to be laid out, and the field draws it itself.
    bool holds_huge_text() const;

    QSize sizeHint() const override;

    // Hints for input methods that the field keeps in every echo mode: Qt sets its own for
    // each mode, and switching to the normal one would drop these.
    void keep_input_method_hints(Qt::InputMethodHints hints);

protected:
    // The context menu, Qt's own with its actions named; a paste goes through paste_large().
    virtual void prepare_menu(QMenu& menu);

    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool paste_large(QClipboard::Mode mode);
    void insert_large(const QString& text);
    void fit_mode(qsizetype text_length);
    void steady_caret();

    int width_in_chars;
    Qt::InputMethodHints kept_hints;
};

} // namespace tovrelin
