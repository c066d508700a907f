#pragma once

#include <QString>

// One item the uninstaller removes, with the trusted folder above it (its
// anchor): the way from the anchor down to the item is taken without
// following a link.
struct RemovalItem
{
    QString anchor;
    QString path;

    bool operator==(const RemovalItem &) const = default;
};
