/*
 * Keeps the viewer's period under one key of the client preference file, read and written through
 * LockedPlistFile.
 */
#include "desktop/logs/LogPeriodStore.h"

#include "common/files/LockedPlistFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/logs/LogViewRules.h"
#include "platform/PropertyList.h"

namespace LogPeriodStore {

namespace {

const QString kPeriodKey = QStringLiteral("logsFrom");

bool isPeriod(int tag) { return !LogViewRules::periodNotificationName(tag).isEmpty(); }

}  // namespace

QString path() { return QLLocalizedString(FileKeys::kClientPreferencePath); }

int read(const QString &file)
{
    bool stored = false;
    const int tag = LockedPlistFile::read(file).value_or(QVariantMap()).value(kPeriodKey).toInt(&stored);
    // An unreadable file, a missing or non-integer value, or a tag with no period notification
    // name all give last week.
    return stored && isPeriod(tag) ? tag : LogViewRules::kLastWeek;
}

bool write(int period, QString *error, const QString &file)
{
    // Only the period key is set, with owner read-write as the mode passed.
    return LockedPlistFile::update(
        file,
        [period](QVariantMap &entries, QString &) {
            entries.insert(kPeriodKey, period);
            return true;
        },
        PropertyList::kOwnerReadWrite, error);
}

}  // namespace LogPeriodStore
