#pragma once

#include <QString>

// The disconnect marker of a user (key "DisconnectMarkerPath"). Writer: the client,
// which makes it ("1") when the user disconnects and removes it at the user's next
// login. Readers: the client's Backup page (Backup Now stays off while it is there)
// and the monitor's account pages (opened without the user's token).
//
// Rule: the marker is there when its file is, whatever the file holds; the client
// writes "1", and an empty or garbled file (a hand edit) still tells of a disconnect.
// Lock: none; one writer, and the file is made and removed whole. A marker that
// cannot be made or removed is told to the caller with the reason, and traced.
namespace DisconnectMarker {

bool isThere(const QString &userName);

bool make(const QString &userName, QString *error = nullptr);
// Removes the marker; true when none is left (none was there is no failure).
bool remove(const QString &userName, QString *error = nullptr);

}  // namespace DisconnectMarker
