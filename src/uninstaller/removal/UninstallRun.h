#pragma once

#include "uninstaller/removal/InstallReceipt.h"
#include "uninstaller/removal/RemovalServices.h"
#include "uninstaller/removal/UninstallStep.h"
#include "uninstaller/removal/UninstallerTimings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

// Runs the removal steps. What the user may not remove goes first, in one
// request for administrator rights; when the rights cannot be had nothing is
// stopped or removed. Then every step runs in order, each one whatever became
// of the one before; what the user may remove is removed with the user's own
// rights. What could not be done is collected for the report, in the words
// the user reads; nothing that failed is passed off as removed.
class UninstallRun
{
public:
    struct Report
    {
        bool authenticated = false;  // the rights needed were had (none may have been needed)
        QStringList failures;
        // Without the rights: every item that stays, those that needed the rights first, with that reason.
        QStringList leftInPlace;
        bool succeeded() const { return authenticated && failures.isEmpty(); }
    };

    explicit UninstallRun(RemovalServices &services, UninstallerTimings timings = {})
        : mServices(services)
        , mTimings(timings)
    {}

    // advanceProgress is called after each step that advances the progress bar.
    Report execute(const QList<UninstallStep> &steps, const std::function<void()> &advanceProgress);

private:
    const InstallReceipt &receiptOf(const UninstallStep &step);
    QList<RemovalItem> itemsOf(const UninstallStep &step);
    bool removeWhatNeedsRights(const QList<UninstallStep> &steps, Report &report);
    void stopPrograms(const UninstallStep &step, QStringList &failures) const;
    void removeItems(const QList<RemovalItem> &items, QStringList &failures);
    void removeInstall(const UninstallStep &step, QStringList &failures);
    void removeLoginItems(const QStringList &programPaths, QStringList &failures) const;
    void removeNamedLoginItems(const QStringList &names, QStringList &failures) const;
    QString removeItem(const RemovalItem &item);

    RemovalServices &mServices;
    UninstallerTimings mTimings;
    QHash<QString, InstallReceipt> mReceipts;  // by the receipt's path, read once
    QSet<QString> mRemovedWithRights;          // handed to the privileged removal
    QSet<QString> mAttempted;                  // each item is removed, and reported, once
    QSet<QString> mKept;                       // kept on purpose: a receipt trimmed to what stayed
    QString mRightsProblem;                    // why that removal failed, if it did
};
