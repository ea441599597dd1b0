#pragma once

#include <QLineEdit>

namespace tovrelin {

// A single-line field of a given width in characters that holds text of any length.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextField(int width_in_chars, QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    int width_in_chars;
};

} // namespace tovrelin
