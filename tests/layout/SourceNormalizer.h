#pragma once

#include <QString>

// The source text without comments, each string literal bare ("...", without a Qt
// wrapper, an encoding prefix or a suffix; a raw literal escaped like any other), the
// pieces of a split literal ("a" "b", "a" + "b") joined into one, each character
// literal empty (''). What is left spells a key only where the code does.
QString normalizedSource(const QString &source);
