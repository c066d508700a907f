#pragma once

#include "support/DriveImage.h"
#include "support/SandboxFixture.h"

#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <sys/inotify.h>

#include <functional>
#include <memory>

// Runs the stand-in engine as the client does: a temporary drive with a
// data root "<volume>/TarnixVidezud/alice/Office", an operation folder with
// the cancel and throttle files, private credential files, list files, and
// the argument vectors of the backup and restore sessions.
// The lines of an error file but "txruvo notice: " lines.
QString withoutNotices(const QString &errors);

class EngineHarness : public SandboxFixture
{
protected:
    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        QByteArray output;  // the --o file
        QString errors;     // the --e file
        QByteArray stdOut;
        QByteArray stdErr;

        QList<QHash<QString, QString>> lines() const;  // the element lines, attributes decoded
        // The error lines but the notices, which fail nothing (as an exFAT drive mounted with
        // umask 022 is told open to other users).
        QString failures() const { return withoutNotices(errors); }
        // The completion lines by file name (a backup's copies run in no fixed order).
        QHash<QString, QHash<QString, QString>> completed() const;
    };

    void SetUp() override;

    QString engine() const;
    QString userRoot() const;                       // "<volume>/TarnixVidezud/alice"
    QString drive() const;                          // the computer folder "<userRoot>/Office"
    QString operation() const;                      // the operation folder
    QString source(const QString &relative) const;  // a path below the local source tree

    void writeList(const QStringList &lines, const QString &name = QStringLiteral("SourceA"));
    void setScenario(const QVariantMap &scenario);
    // The private files "--password-file=" and "--pvt-key=" name.
    void writeCredentials(const QByteArray &password, const QByteArray &key);
    void setControl(const QString &fileName, const QByteArray &value);  // "intCancel", "QLThrottle"

    // The first-launch backup vector (without "--no-versions" unless asked).
    QStringList backupVector(bool keepVersions = true) const;
    // The first-launch sync vector over a base folder.
    QStringList syncVector(const QString &base) const;
    // The restore vector reading lines below "<userRoot><base>" into target.
    QStringList restoreVector(const QString &base, const QString &target, bool relative = true) const;
    // The private files' options of the runs that answer on standard output.
    QStringList credentials() const;
    // The version list of the item, remote path as an account with the default key or its own key names it.
    QStringList versionVector(const QString &serverPath, bool ownKey = false) const;
    // The answer lines of a run, attributes decoded.
    static QList<QHash<QString, QString>> answers(const Run &result);

    Run run(const QStringList &vector);
    // Starts the engine without waiting; the caller owns the process.
    std::unique_ptr<QProcess> start(const QStringList &vector);
    Run collect(QProcess &process);

    // The drive, a fresh image mounted where the harness made a plain folder for it (exFAT as
    // Debian mounts it for root, open to others by its umask).
    std::unique_ptr<DriveImage> mountDrive(DriveImage::FileSystem fileSystem, int sizeMiB = 64);
    // Starts the run and kills it once `enough` says so of an event inotify tells of the folder
    // (of the kinds in `events`), or once the run ended first.
    void killWhen(const QStringList &vector, const QString &folder, uint32_t events,
                  const std::function<bool(const inotify_event &)> &enough);

    QString mScenarioPath;
};

// The stored content of a file, or a null array when it is absent.
QByteArray stored(const QString &path);
// An item's own modification time (a link not followed) in the form of the
// client's journals: "2014-05-06 10:11:12 +0000"; empty when it is absent.
QString journalTimeOf(const QString &path);
