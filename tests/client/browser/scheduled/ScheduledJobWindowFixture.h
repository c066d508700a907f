#pragma once

#include "client/browser/operations/OperationsWindowFixture.h"

#include "common/texts/QLLocalizedString.h"
#include "index/IndexNames.h"
#include "index/IndexSchema.h"
#include "index/manager/IndexGate.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "support/DaemonProgram.h"

#include <QDirIterator>

// The client and the stand-in backup daemon write one drive and one index. The
// computer is "Office", with no computer folder chosen: the drive keeps the backups
// in "Office", the index none.
class ScheduledJobWindowFixture : public OperationsWindowFixture
{
protected:
    void SetUp() override
    {
        qputenv("TX_COMPUTER_NAME", "Office");
        OperationsWindowFixture::SetUp();
        // Sizes below are those of files; a link's stored size is its own matter.
        QFile::remove(source() + "/Photos/link");
    }

    void TearDown() override
    {
        OperationsWindowFixture::TearDown();
        qunsetenv("TX_COMPUTER_NAME");
    }

    QString computerFolderOnDrive() const { return volumes() + "/BackupDrive/TarnixVidezud/demo/Office"; }
    QString indexFolder() const
    {
        return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
    }
    QString mainIndex() const { return IndexSchema::mainIndexPath(indexFolder(), "demo"); }

    // Every file of the source folder, sorted.
    QStringList sourceFiles() const
    {
        QStringList files;
        for (QDirIterator it(source(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        files.sort();
        return files;
    }

    // A one-off job of the demo account for the source folder, and the daemon program that runs it.
    void startScheduledJob(DaemonProgram &daemon)
    {
        ASSERT_NO_FATAL_FAILURE(addScheduledJob());
        ASSERT_TRUE(daemon.start());
    }

    // A one-off job of the demo account for the source folder, due now.
    void addScheduledJob()
    {
        const QString set = root() + "/scheduled-set.plist";
        ASSERT_TRUE(PropertyList::write(set, QVariantList{source()}));
        mJob.setFrequency(TarnixScheduleItem::Immediate);
        mJob.setScheduleTime(QDateTime::currentDateTime());
        mJob.setUsername("demo");
        mJob.setTarnixUserName("demo");
        mJob.setDestination("MyTarnix");
        mJob.setProcessReferenceFile(set);
        ASSERT_TRUE(TarnixSchedulerController().tarnixaddSchedulerDetails(mJob).saved());
    }

    // The status of the job's record: its end is written once the job has ended.
    int jobStatus() const
    {
        for (const TarnixScheduleItem &r :
             TarnixSchedulerController().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
            if (r.isSameRecord(mJob))
                return r.status();
        return -1;
    }

    bool jobEnds(DaemonProgram &daemon)
    {
        const bool ended = waitUntil([&] { return jobStatus() == TarnixScheduleItem::Completed; }, 120000);
        if (!ended)
            ADD_FAILURE() << "status " << jobStatus() << ", " << daemon.describe() << "\n"
                          << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
        return ended;
    }

    // Every writer is through and the note of a dead one is cleared: a folder may be acted on.
    bool untilTheGateFrees()
    {
        return waitUntil(
            [&] {
                const IndexGate::Writers writers = restoreTab->host.indexWriters();
                return !writers.rebuilding && !writers.catchingUp && !writers.unlistedFiles && !writers.scheduledBackup;
            },
            120000);
    }

    // The job run by the daemon program to its end; the daemon runs on, merging the job's journals.
    void runScheduledJob(DaemonProgram &daemon)
    {
        ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
        ASSERT_TRUE(jobEnds(daemon));
    }

    // The paths of the files the main index lists at or below a path, sorted.
    QStringList indexedFiles(const QString &path) const
    {
        FMDatabase db(mainIndex());
        QStringList files;
        if (!db.open())
            return {"the main index does not open"};
        auto rows = db.executeQuery("SELECT qlfolder.NAME, qlfile.NAME FROM qlfile JOIN qlfolder USING (DIRID)");
        while (rows && rows->next()) {
            const QString file = IndexNames::unquoted(rows->stringForColumnIndex(0)) +
                                 IndexNames::unquoted(rows->stringForColumnIndex(1));
            if (file == path || file.startsWith(path + "/"))
                files << file;
        }
        files.sort();
        return files;
    }

    // The paths (as the index names them) of the files the drive keeps at or below a path, sorted.
    QStringList storedFiles(const QString &path) const
    {
        const QString base = computerFolderOnDrive();
        QStringList files;
        if (QFileInfo(base + path).isFile())
            files << path;
        for (QDirIterator it(base + path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            if (const QString file = it.next(); !file.endsWith("_.chk"))
                files << file.mid(base.size());
        files.sort();
        return files;
    }

    // Of those, the files whose marker an engine killed as it wrote it left empty: not stored yet.
    QStringList filesWithEmptyMarkers(const QString &path) const
    {
        QStringList files = storedFiles(path);
        files.removeIf([base = computerFolderOnDrive()](const QString &file) {
            const QFileInfo marker(base + file + "_.chk");
            return !marker.exists() || marker.size() > 0;
        });
        return files;
    }

    TarnixScheduleItem mJob;
};
