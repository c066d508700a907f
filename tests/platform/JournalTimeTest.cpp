#include "platform/JournalTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

// The time form of the engine's lines and the client's journals, against Qt's own reading and
// writing of the same form: what one side writes, the other reads back to the second.
TEST(JournalTimeTest, IsWrittenAndReadAsUtcSecondsAndAnythingElseIsNone)
{
    for (const char *valid : {"1970-01-01 00:00:00 +0000", "2014-05-06 10:11:12 +0000", "2024-02-29 23:59:59 +0000",
                              "1969-12-31 23:59:59 +0000", "2100-12-31 00:00:01 +0000"}) {
        SCOPED_TRACE(valid);
        const QDateTime local = QDateTime::fromString(QString::fromLatin1(valid).chopped(6), "yyyy-MM-dd HH:mm:ss");
        const qint64 seconds = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
        EXPECT_EQ(JournalTime::secondsOf(QString::fromLatin1(valid)), seconds);
        EXPECT_EQ(JournalTime::of(seconds), QString::fromLatin1(valid));
        // A listing may show the same time without its zone.
        EXPECT_EQ(JournalTime::secondsOfListing(QString::fromLatin1(valid)), seconds);
        EXPECT_EQ(JournalTime::secondsOfListing(QString::fromLatin1(valid).chopped(6)), seconds);
    }
    for (const char *invalid : {"", "2014-05-06 10:11:12", "2014-05-06 10:11:12 +0100", "2023-02-29 10:11:12 +0000",
                                "2014-13-06 10:11:12 +0000", "2014-05-06 24:00:00 +0000", "2014-05-06 10:60:12 +0000",
                                "2014-05-06T10:11:12 +0000", "2014-05-0a 10:11:12 +0000", "1399993460"}) {
        SCOPED_TRACE(invalid);
        EXPECT_EQ(JournalTime::secondsOf(QString::fromLatin1(invalid)), std::nullopt);
        if (QByteArray(invalid) != "2014-05-06 10:11:12") {
            EXPECT_EQ(JournalTime::secondsOfListing(QString::fromLatin1(invalid)), std::nullopt);
        }
    }
    for (const char *invalid : {"2014-05-06 10:11:1", "2014-05-06 10:11:12 ", "2014-05-06 10:11:12 extra"})
        EXPECT_EQ(JournalTime::secondsOfListing(QString::fromLatin1(invalid)), std::nullopt) << invalid;
}
