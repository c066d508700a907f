#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The scheduler preference plist (key "ApplicationPreferenceFile"): each user's
// cut-off time under the user's tarnixUserName (the key the cut-off check reads),
// and two settings shared by every user.
//
// Writers: the monitor's schedule window and editor sheet, through here; the
// uninstaller removes it by kPathKey. Readers: the same windows, and the monitor's
// cut-off check (ScheduledJobControl), through here.
// Lock: LockedPlistFile's rule (reading never writes; a change is a read-modify-write
// under the sidecar lock, applying only the settings it names; unknown keys kept).
// Damage rule: a file that is not a dictionary is left byte for byte; a read answers
// none with the reason, and every change is refused with it.
class SchedulerPreferences
{
public:
    static inline const QString kEnableCutoffTimeKey = QStringLiteral("EnableCutoffTimeKey");
    static inline const QString kCutoffTimeKey = QStringLiteral("CutoffTimeKey");
    static inline const QString kDesktopNotificationKey = QStringLiteral("DesktopNotificationKey ");  // with its blank
    static inline const QString kStartMissedScheduleBackupKey = QStringLiteral("StartMissedScheduleBackupKey");
    // The file's text-table key, for the uninstaller's removal.
    static inline const QString kPathKey = QStringLiteral("ApplicationPreferenceFile");

    struct Settings
    {
        bool cutoffOn = false;
        QDateTime cutoff;  // invalid when none is stored
        bool desktopNotification = false;
        bool startMissed = false;

        // The cut-off time of day the user chose, on or off; midnight when none was ever stored
        // (never the running clock, which nobody chose).
        QTime cutoffTime() const { return cutoff.isValid() ? cutoff.toLocalTime().time() : QTime(0, 0); }
    };

    // The settings a user changed; the others are left as the file holds them.
    struct Change
    {
        std::optional<bool> cutoffOn;
        std::optional<QDateTime> cutoff;
        std::optional<bool> desktopNotification;
        std::optional<bool> startMissed;
    };

    // The file of the running brand.
    static QString path();

    explicit SchedulerPreferences(QString path);

    // A missing file reads as every setting off; a damaged one as none, with the reason.
    std::optional<Settings> read(const QString &tarnixUserName, QString *error = nullptr) const;
    // Applies the change to the user's entry and the shared settings; false, with the reason
    // (also traced), when the file is damaged or could not be written.
    bool apply(const QString &tarnixUserName, const Change &change, QString *error = nullptr) const;

private:
    QString mPath;
};
