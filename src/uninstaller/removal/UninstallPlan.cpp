#include "uninstaller/removal/UninstallPlan.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/scheduler/SchedulerPreferences.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathRoots.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"
#include "uninstaller/removal/RemovalPathCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace UninstallPlan {
namespace {

using Action = UninstallStep::Action;

// A missing key gives the key's own text, which must never be taken for a name or a path.
QString configuredValue(const QString &key, QString &refusal)
{
    const QString value = QLLocalizedString(key);
    if (value.isEmpty() || value == key)
        refusal = QStringLiteral("%1 has no value").arg(key);
    return refusal.isEmpty() ? value : QString();
}

QString loginName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
}

// A program is known by the real path of its executable, as the process table gives it.
QString realExecutablePath(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(path) : real;
}

class StepList
{
public:
    StepList &stop(const QStringList &pathKeys, bool advancesProgress = true)
    {
        return add(Action::StopProgram, pathKeys, advancesProgress, programPath());
    }

    // The engine and the daemon serve both brands: they are stopped only with the last of them.
    StepList &stopShared(const QStringList &pathKeys, const QString &receiptKey, bool advancesProgress)
    {
        add(Action::StopProgram, pathKeys, advancesProgress, programPath());
        QString refusal;
        const QString receipt = configuredValue(receiptKey, refusal);
        if (refusal.isEmpty())
            mSteps.last().sharedBesideReceipt = removablePath()(receipt, refusal);
        if (!refusal.isEmpty()) {  // without the receipt, whether another brand remains is unknown
            mSteps.last().refusals.append(refusal);
            mSteps.last().subjects.clear();
        }
        return *this;
    }

    StepList &remove(const QStringList &pathKeys, bool advancesProgress = true)
    {
        return add(Action::RemoveItems, pathKeys, advancesProgress, removablePath());
    }

    StepList &removeInstall(const QString &receiptKey, const QString &desktopEntryKey)
    {
        add(Action::RemoveInstall, {receiptKey}, true, removablePath());
        QString refusal;
        QString entry = configuredValue(desktopEntryKey, refusal);
        if (refusal.isEmpty())
            entry = removablePath()(entry, refusal);
        mSteps.last().desktopEntry = refusal.isEmpty() ? entry : QString();  // a receipt's line names it, or nothing
        return *this;
    }

    StepList &removeLoginItems(const QStringList &programKeys)
    {
        return add(Action::RemoveLoginItems, programKeys, true, asConfigured());
    }

    StepList &removeNamedLoginItems(const QStringList &nameKeys)
    {
        return add(Action::RemoveNamedLoginItems, nameKeys, false, asConfigured());
    }

    QList<UninstallStep> steps() const { return mSteps; }

private:
    using Subject = std::function<QString(const QString &value, QString &refusal)>;

    // The keys' values become the step's subjects; a value without one, or refused, its refusals.
    StepList &add(Action action, const QStringList &keys, bool advancesProgress, const Subject &subjectOf)
    {
        UninstallStep step{action, {}, advancesProgress, {}, {}, {}};
        for (const QString &key : keys) {
            QString refusal;
            const QString value = configuredValue(key, refusal);
            const QString subject = refusal.isEmpty() ? subjectOf(value, refusal) : QString();
            if (refusal.isEmpty())
                step.subjects.append(subject);
            else
                step.refusals.append(refusal);
        }
        mSteps.append(step);
        return *this;
    }

    static Subject asConfigured()
    {
        return [](const QString &value, QString &) { return value; };
    }

    static Subject programPath()
    {
        return [](const QString &value, QString &) { return realExecutablePath(PathRoots::expandRootTokens(value)); };
    }

    // A path is filled with the user's login name where its template asks for one,
    // and must lie below one of the roots, from which its removal goes down.
    Subject removablePath() const
    {
        return [login = mLoginName](const QString &value, QString &refusal) {
            const QString path = PathStandardizer::standardizePath(PathTemplate::fillTemplate(value, {login}));
            refusal = RemovalPathCheck::refusal(path);
            if (refusal.isEmpty() && RemovalPathCheck::anchorOf(path).isEmpty())
                refusal = QStringLiteral("%1 lies outside the program's folders").arg(path);
            return path;
        };
    }

    QString mLoginName = loginName();
    QList<UninstallStep> mSteps;
};

}  // namespace

QList<UninstallStep> forRunningBrand()
{
    using namespace Qt::StringLiterals;
    const QString receipt = u"RecieptFilePath"_s;
    return StepList()
        .stop({u"ApplicationExecPath"_s})
        .stop({u"MonitorExecPath"_s})
        .stopShared({u"DaemonExecPath"_s}, receipt, false)
        .removeInstall(receipt, u"DesktopEntryPath"_s)
        .remove({u"ApplicationRootFolderPath"_s})
        .remove({u"ApplicationUserFolderPath"_s, u"ApplicationConfigFolderPath"_s})
        .remove({SchedulerPreferences::kPathKey})
        .remove({u"MonitorUserDefaultsFile"_s})
        .remove({receipt})
        .remove({u"ShortcutPath"_s, u"DesktopEntryPath"_s}, false)
        .stopShared({FileKeys::kExecuterPath}, receipt, false)
        .removeLoginItems({u"ApplicationExecPath"_s, FileKeys::kMonitorExecPath})
        .removeNamedLoginItems({u"MonitorExecName"_s})
        .remove({u"LoginInfo"_s})
        .remove({ApplicationStatusFile::kPathKey})
        .steps();
}

}  // namespace UninstallPlan
