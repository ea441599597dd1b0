#pragma once

#include "generator/password_generator.h"

#include <QString>

// The character classes in test tables, in one form everywhere: four characters in the window's
// order (uppercase, lowercase, digits, special), '1' where the class is selected, as "1110".
inline tovrelin::GenerationOptions options_for(const QString& classes, const QString& special,
                                               const QString& length)
{
    const auto selected = [&classes](qsizetype k) { return classes.at(k) == u'1'; };
    return {{selected(0), selected(1), selected(2), selected(3)},
            special.toStdU32String(),
            length.toStdU32String()};
}
