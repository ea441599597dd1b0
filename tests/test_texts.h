#pragma once

#include <QString>

// The special-character text that the window starts with: 32 characters, '?' twice.
inline const QString default_special = QString::fromUcs4(U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~");

// Shown instead of a password when special characters alone are selected.
inline const QString refusal = QString::fromUcs4(U"别逗，哪有只用特殊符号做密码的...");
