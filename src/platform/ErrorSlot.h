#pragma once

#include <QString>
#include <QtDebug>

// The optional error slot of an operation that reports why it failed through a
// QString pointer; callers that pass none are not interested.
namespace ErrorSlot {

inline void fill(QString *slot, const QString &text)
{
    if (slot)
        *slot = text;
}

// A refusal: the text goes to the program's warnings and into the slot; false, for the
// operation to return.
inline bool refuse(QString *slot, const QString &text)
{
    qWarning().noquote() << text;
    fill(slot, text);
    return false;
}

}  // namespace ErrorSlot
