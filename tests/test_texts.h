#pragma once

#include <QString>

// The special-character text that the window starts with: 32 characters, '?' twice.
inline const QString default_special = QString::fromUcs4(U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~");
