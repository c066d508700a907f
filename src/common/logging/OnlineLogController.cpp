/*
 * Holds the session upload state of the running operation: start time, status, session paths and a
 * numeric state, all behind one mutex through the store and load helpers. It also builds the
 * user's upload folder below the root user folder. Setting state 1 removes the temporary session
 * folder, with the removal bounded by the user's folder.
 */
#include "common/logging/OnlineLogController.h"

#include "common/files/TXSupportFileManager.h"
#include "platform/LinkFreeRemoval.h"

#include <QFileInfo>
#include <QtDebug>

// Each field is passed by reference, so every setter and getter shares this one lock around the
// assignment or copy.
void OnlineLogController::store(QString &field, const QString &value)
{
    QMutexLocker lock(&mMutex);
    field = value;
}

QString OnlineLogController::load(const QString &field) const
{
    QMutexLocker lock(&mMutex);
    return field;
}

void OnlineLogController::setOperationStartTime(const QString &startTime) { store(mOperationStartTime, startTime); }

QString OnlineLogController::operationStartTime() const { return load(mOperationStartTime); }

void OnlineLogController::setOperationStatus(const QString &status) { store(mOperationStatus, status); }

QString OnlineLogController::operationStatus() const { return load(mOperationStatus); }

QString OnlineLogController::userSessionUploadPath()
{
    // The root user folder is per-user, so its path comes from the current user held by the file
    // manager.
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::RootUserFolder) +
           QStringLiteral("/SessionUpload/Int");
}

void OnlineLogController::SetSessionPath(const QString &path) { store(mSessionPath, path); }

QString OnlineLogController::SessionPath() const { return load(mSessionPath); }

void OnlineLogController::SetOperationSessionFile(const QString &path) { store(mOperationSessionFile, path); }

QString OnlineLogController::OperationSessionFile() const { return load(mOperationSessionFile); }

void OnlineLogController::SetTempSessionFilelocation(const QString &path) { store(mTempSessionFilelocation, path); }

QString OnlineLogController::TempSessionFilelocation() const { return load(mTempSessionFilelocation); }

void OnlineLogController::OperationState(int state)
{
    QString folder;
    {
        // State and folder are read in one locked step so that the removal uses the folder set at
        // that moment. The removal itself runs outside the lock and does not block the other
        // accessors.
        QMutexLocker lock(&mMutex);
        mState = state;
        folder = mTempSessionFilelocation;
    }
    // The upload's temporary folder lies in the user's own folder; nothing outside it is removed.
    if (state == 1 && !folder.isEmpty() && QFileInfo::exists(folder)) {
        // The user's root folder is given as the bound, and only paths inside it are removed.
        const QString userFolder =
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::RootUserFolder);
        // A non-empty return is the reason the folder stays; it is only logged, and the state has
        // already changed.
        if (const QString problem = LinkFreeRemoval::remove(userFolder, folder); !problem.isEmpty())
            qWarning().noquote() << "the session upload's temporary folder" << folder << "stays:" << problem;
    }
}

int OnlineLogController::state() const
{
    QMutexLocker lock(&mMutex);
    return mState;
}
