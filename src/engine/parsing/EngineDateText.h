#pragma once

#include <QStringView>

#include <optional>

// The engine's date text, in UTC: "2014-05-06 10:11:12 +0000" (the form of the
// client's journals), read without the locale and time zone machinery: a backup
// reads one for every item stored.
namespace EngineDateText {

// Seconds since the epoch; none for any other text or an impossible date.
std::optional<qint64> secondsOf(QStringView text);

}  // namespace EngineDateText
