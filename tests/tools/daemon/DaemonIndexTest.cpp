// What a job leaves in the index on the drive: its journals, their merge, and another user's hand.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// What a kill and a damage leave in the drive's index folder, and what the index holds.
// Another user's program exchanging two names over and over (one atomic exchange each time) while it runs.
class OtherUsersExchange
{
public:
    OtherUsersExchange(const QString &mine, const QString &theirs)
        : mMine(mine)
        , mTheirs(theirs)
    {}
    ~OtherUsersExchange() { stop(); }

    bool start()
    {
        mTold.clear();
        mProgram.start("setpriv", {QStringLiteral("--reuid=%1").arg(OtherUser::kUid),
                                   QStringLiteral("--regid=%1").arg(OtherUser::kUid), "--clear-groups",
                                   qEnvironmentVariable("TX_BIN_DIR") + "/tx_exchange_names", mMine, mTheirs});
        return mProgram.waitForStarted(5000);
    }
    // Whether the program told `told` ("exchanged", "refused: Operation not permitted") before long.
    bool waitFor(const QByteArray &told)
    {
        return waitUntil(
            [&] {
                mProgram.waitForReadyRead(10);
                mTold += mProgram.readAllStandardOutput();
                return mTold.contains(told);
            },
            30000);
    }
    const QByteArray &told() const { return mTold; }
    // Stops it, with this user's own entry at its name again.
    void stop()
    {
        if (mProgram.state() == QProcess::NotRunning)
            return;
        mProgram.kill();
        mProgram.waitForFinished(5000);
        struct stat info
        {};
        if (::lstat(QFile::encodeName(mMine).constData(), &info) == 0 && info.st_uid != ::geteuid())
            ::renameat2(AT_FDCWD, QFile::encodeName(mMine).constData(), AT_FDCWD,
                        QFile::encodeName(mTheirs).constData(), RENAME_EXCHANGE);
    }

private:
    const QString mMine;
    const QString mTheirs;
    QProcess mProgram;
    QByteArray mTold;
};

class DaemonIndexTest : public DaemonEndToEndTest
{
protected:
    QString indexFolder() const
    {
        TXSupportFileManager &files = TXSupportFileManager::txFileManager();
        files.setTarnixUserName("ann");
        bool changed = false;
        files.setDestinationDrive("Drive", &changed);
        return files.pathForApplicationFile(ApplicationFile::LDBFolder);
    }
    QString mainIndex() const { return IndexSchema::mainIndexPath(indexFolder(), "ann"); }
    QStringList journals() const { return QDir(indexFolder()).entryList({"*.qlt"}, QDir::Files, QDir::Name); }
    // The index's own rows, read without merging anything.
    int indexedFilesNamed(const QString &name) const
    {
        FMDatabase index(mainIndex());
        if (!index.openWithFlags(FMDatabase::kOpenExistingFlags))
            return -1;
        auto rows = index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME = ?", {"'" + name + "'"});
        return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    }
    // Another user's folder `theirs`, open to all, and at `twinUser` a twin of the user's folder made by
    // that user: open to all, with an index folder of links into `theirs` at the index's names and a
    // computer folder that is a link to `theirs`.
    void plantTwinUserFolder(const QString &twinUser, const QString &theirs) const
    {
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        const QString privateName = QFileInfo(indexFolder()).fileName();
        ASSERT_EQ(OtherUser::run({"sh", "-c",
                                  "mkdir -m 0777 \"$1\" \"$1/.index\" \"$1/.index/$3\" && chmod 1777 \"$1/.index\" "
                                  "&& ln -s \"$2\" \"$1/Office\" && for n in ann.qlenc ann.qlenc-wal ann.qlenc-shm "
                                  "ann.qlenc-journal ann.qlenc.lock; do ln -s \"$2/$n\" \"$1/.index/$3/$n\"; done",
                                  "twin", twinUser, theirs, privateName}),
                  0);
    }
    // A job of "moved.txt" whose `folder` is exchanged with `decoy` once its engine stored a file ends
    // told as a folder moved by another user, not completed; the two are exchanged back afterwards.
    void expectAJobToldMovedWhenExchangedMidway(DaemonProgram &daemon, const QString &folder, const QString &decoy)
    {
        const QString release = holdEngineAfterFiles(1);
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem moved = startJob("moved.txt");
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 60000)) << daemon.describe();
        const auto exchangeDecoy = [&] {
            return ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD,
                               QFile::encodeName(decoy).constData(), RENAME_EXCHANGE) == 0;
        };
        ASSERT_TRUE(exchangeDecoy());
        QFile::remove(release);
        const QString error = waitForNotice(daemon, told);
        EXPECT_TRUE(error.contains("The backup folder " + folder + " was moved by another user."))
            << error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return statusOf(moved) != TarnixScheduleItem::InProgress; }, 60000));
        EXPECT_NE(statusOf(moved), TarnixScheduleItem::Completed);
        ASSERT_TRUE(exchangeDecoy());
    }
    void expectMainIndexWhole() const
    {
        FMDatabase index(mainIndex());
        ASSERT_TRUE(index.openWithFlags(FMDatabase::kOpenExistingFlags));
        auto check = index.executeQuery("PRAGMA integrity_check");
        ASSERT_TRUE(check && check->next());
        EXPECT_EQ(check->stringForColumnIndex(0), "ok");
    }
    // Runs one immediate job in the daemon program and waits for its end.
    void runJob(DaemonProgram &daemon, int expectedStatus = TarnixScheduleItem::Completed)
    {
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(store().writeSchedulerState("2"));
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == expectedStatus; }, 60000))
            << "status " << statusOf(once) << ", " << daemon.describe();
    }
    // Every entry below the folder, by its path there, sorted.
    static QStringList entriesBelow(const QString &folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(folder.size());
        entries.sort();
        return entries;
    }
    // Starts one immediate job that has a new file to back up.
    TarnixScheduleItem startJob(const QString &file)
    {
        writeText(tree() + "/docs 0/" + file, file.toUtf8());
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        EXPECT_TRUE(store().writeSchedulerState("2"));
        return once;
    }
    // The notice after the `told` ones so far, once it came.
    QVariantMap waitForNoticeMap(DaemonProgram &daemon, qsizetype told)
    {
        EXPECT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        return messagesOfType(IPCMessageType::DesktopNotification).value(told).toMap();
    }
    // The error of the notice after the `told` ones so far, once it came ("" for a job that succeeded).
    QString waitForNotice(DaemonProgram &daemon, qsizetype told)
    {
        return waitForNoticeMap(daemon, told).value(DesktopNotificationKeys::kErrorMessage).toString();
    }
    // Runs one immediate job whose rows the index cannot take: the job fails, and both the
    // monitor's notice and the session log tell why.
    void runJobTheIndexRefuses(DaemonProgram &daemon)
    {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon, TarnixScheduleItem::Canceled));
        const QVariantMap notice = waitForNoticeMap(daemon, told);
        const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_TRUE(error.startsWith("The backup failed: The backup completed, but the index could not "
                                     "take the rows"))
            << error.toStdString();
        const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
        EXPECT_TRUE(log.contains("Scheduled backup failed") &&
                    log.contains("Reason: The backup completed, but the index could not take the rows"))
            << log.toStdString();
    }
};

// A daemon killed right after a job started leaves its journal of 0 bytes,
// which the next start finishes as it is. It holds nothing and blocks
// nothing: the next job's journal is merged in the same pass.
TEST_F(DaemonIndexTest, AnEmptyJournalLeftByAKilledDaemonDoesNotHoldUpTheNextJobsJournal)
{
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        const QString pid = QString::number(daemon.process().processId());
        daemon.process().kill();
        ASSERT_TRUE(daemon.process().waitForFinished(10000));
        writeText(indexFolder() + "/" + QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH.mm.ss +0000") + "_1-" +
                      pid + ".qlt.progress",
                  QByteArray());
    }
    writeText(tree() + "/docs 0/later.txt", "later");
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    // A finished job's journals are merged at their own pace, after the job's end.
    EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1; }, 120000))
        << QDir(indexFolder()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(daemon.stop(), 0);
    // Neither kept nor set aside as failed: it held nothing.
    const QStringList left = QDir(indexFolder()).entryList({"*.qlt*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// A daemon killed during a job leaves its record In progress: what the job stored may be on the
// drive and not in the index. The next daemon notes that beside the index when it starts, for the
// client to rebuild the index from the drive; a daemon stopped between jobs notes nothing.
TEST_F(DaemonIndexTest, ARestartAfterADaemonKilledInAJobNotesThatTheIndexMayLackWhatItStored)
{
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        EXPECT_EQ(daemon.stop(), 0);
    }
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        EXPECT_EQ(daemon.stop(), 0);
    }
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value());
    TarnixScheduleItem left = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    left.setStatus(TarnixScheduleItem::InProgress);  // as the killed daemon left it, with its entry
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(left).saved());
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    EXPECT_TRUE(waitUntil([&] { return IndexHealth::unlistedFilesReason(mainIndex()).has_value(); }, 30000));
    EXPECT_EQ(daemon.stop(), 0);
}

// An index cut to half its size: later jobs still back up the files, but their
// rows wait in journals, so each job fails with the reason; the daemon's trace
// tells of the damage once, and the note waits for the client to tell the user.
TEST_F(DaemonIndexTest, ADamagedIndexFailsTheJobsIsTracedOnceAndNotedForTheUser)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 30000))
        << journals().join(", ").toStdString();
    QFile index(mainIndex());
    ASSERT_TRUE(index.resize(index.size() / 2));
    for (const QString name : {"one.txt", "two.txt"}) {
        writeText(tree() + "/docs 1/" + name, name.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJobTheIndexRefuses(daemon));
    }
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(journals().isEmpty()) << "they wait for a re-index";
    int toldReIndex = 0;
    for (const QVariant &notice : messagesOfType(IPCMessageType::DesktopNotification)) {
        const QString told = notice.toMap().value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_FALSE(told.contains("for the next merge")) << "only a re-index clears it: " << told.toStdString();
        toldReIndex += told.contains("only a re-index, which rebuilds the damaged index from the drive") ? 1 : 0;
    }
    EXPECT_EQ(toldReIndex, 2) << "at each job's end";
    const QString trace = QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath")));
    EXPECT_EQ(trace.count("is damaged"), 1) << trace.toStdString();
    EXPECT_TRUE(IndexHealth::untoldDamage(mainIndex()).has_value());
}

// A job that ends while another program holds the index's merge lock leaves its rows to that program,
// which may end without taking them: once the lock is let go, the daemon merges them at its next idle
// poll, with no client open.
TEST_F(DaemonIndexTest, AJobsRowsLeftToAnotherProgramsMergeReachTheIndexOnceItLetsGo)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 30000))
        << journals().join(", ").toStdString();
    writeText(tree() + "/docs 0/later.txt", "later");
    {
        const JournalMergeLock otherProgram(indexFolder(), "ann");
        ASSERT_EQ(otherProgram.state(), JournalMergeLock::State::Held) << otherProgram.reason().toStdString();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        EXPECT_EQ(indexedFilesNamed("later.txt"), 0) << "nothing merges while the lock is held";
        EXPECT_FALSE(journals().isEmpty());
    }
    EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1 && journals().isEmpty(); }, 60000))
        << journals().join(", ").toStdString() << daemon.describe();
    EXPECT_EQ(daemon.stop(), 0);
}

// On an exFAT drive through FUSE, which backs no shared memory map, the job's merge makes the
// index there and folds every job's rows into it.
TEST_F(DaemonIndexTest, AJobsMergeMakesAndFillsTheIndexOnAFuseDrive)
{
    {
        ASSERT_TRUE(emptyFolder(drive()));
        const DriveImage image(DriveImage::FileSystem::Exfat, drive(), "uid=0,umask=022");
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        writeText(tree() + "/docs 0/later.txt", "later");
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        // A finished job's journals are merged at their own pace, after the job's end.
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1 && journals().isEmpty(); }, 120000))
            << journals().join(", ").toStdString();
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_EQ(indexedFilesNamed("file 0.txt"), 1);
        EXPECT_EQ(indexedFilesNamed("later.txt"), 1);
        QFile::remove(tree() + "/docs 0/later.txt");
    }
}

// A FAT drive mounted for the user through fusefat, which loses what is written to a file opened
// again at every cluster size (a small one of 512-byte clusters, a stick of real size of 4 KiB):
// the job is refused before anything is stored, and the monitor and the session log say why and
// what to do. exFAT of the same size takes the job, and its index lists it.
TEST_F(DaemonIndexTest, AJobOnADriveWhoseDriverCannotKeepFilesIsRefusedBeforeAnythingIsStored)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    const struct
    {
        DriveImage::FileSystem fileSystem;
        int sizeMiB;
    } drives[] = {{DriveImage::FileSystem::Fat32, 64},
                  {DriveImage::FileSystem::Fat32, DriveImage::kRealSizeMiB},
                  {DriveImage::FileSystem::Exfat, DriveImage::kRealSizeMiB}};
    for (const auto &[fileSystem, sizeMiB] : drives) {
        SCOPED_TRACE(std::string(DriveImage::name(fileSystem)) + " of " + std::to_string(sizeMiB) + " MiB");
        ASSERT_TRUE(emptyFolder(drive()));
        const DriveImage image(fileSystem, drive(), DriveImage::userDriveOptions(fileSystem), sizeMiB);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        if (fileSystem == DriveImage::FileSystem::Exfat) {
            ASSERT_NO_FATAL_FAILURE(runJob(daemon));
            EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1; }, 120000));
            EXPECT_EQ(daemon.stop(), 0);
            continue;
        }
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon, TarnixScheduleItem::Canceled));
        const QVariantMap notice = waitForNoticeMap(daemon, told);
        const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_TRUE(error.contains("cannot keep backups") && error.contains("fusefat") &&
                    error.contains("another drive") && error.contains("vfat") && error.contains("README"))
            << error.toStdString();
        const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
        EXPECT_TRUE(log.contains("Scheduled backup failed") && log.contains("cannot keep backups"))
            << log.toStdString();
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_EQ(entriesBelow(drive()).join(' ').toStdString(), "") << "made before the refusal";
    }
}

// The index's folder on the drive takes no new file (made immutable after a first job, as root cannot
// be kept out otherwise): the next job's files are on the drive, but the job fails with why the index
// could not take their rows, in the monitor and the session log, never as completed.
TEST_F(DaemonIndexTest, AJobWhoseRowsTheIndexCannotTakeFailsWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 120000));
    struct Immutable
    {
        QString folder;
        bool made = QProcess::execute("chattr", {"+i", folder}) == 0;
        ~Immutable() { QProcess::execute("chattr", {"-i", folder}); }
    } immutable{indexFolder()};
    ASSERT_TRUE(immutable.made) << "the sandbox's file system takes no immutable attribute";
    const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
    const TarnixScheduleItem job = startJob("later.txt");
    ASSERT_TRUE(waitUntil([&] { return statusOf(job) == TarnixScheduleItem::Canceled; }, 60000))
        << "status " << statusOf(job) << ", " << daemon.describe();
    const QVariantMap notice = waitForNoticeMap(daemon, told);
    const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(
        error.contains("the index could not take the rows: a journal of the index cannot be made in " + indexFolder()))
        << error.toStdString();
    const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
    EXPECT_TRUE(log.contains("Scheduled backup failed") && log.contains("the index could not take the rows"))
        << log.toStdString();
    EXPECT_EQ(daemon.stop(), 0);
}

// Another local user who keeps planting links at every name of the index folder (a link
// made beside and renamed into place, over and over: the index's side files, its lock, its
// notes, journals' names) while the user's daemon runs three jobs and then finds that a
// daemon was killed in a job: none of the user's files is written through a link, the index
// is whole and lists every file stored, and the note of the killed daemon is made. The
// user's own index folder takes none of those names; the shared one above it takes them all.
TEST_F(DaemonIndexTest, LinksAnotherUserKeepsPlantingAtTheIndexNamesChangeNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString victim = userFile("LoginDetailsFilePath");
    const QByteArray victimBefore = readText(victim);
    const QString privateFolder = indexFolder();
    const QString sharedFolder = IndexFolderPlace::sharedFolderOf(privateFolder);
    ASSERT_FALSE(sharedFolder.isEmpty());
    OtherUser::openPathTo(drive());
    const QStringList names{"ann.qlenc",
                            "ann.qlenc-wal",
                            "ann.qlenc-shm",
                            "ann.qlenc-journal",
                            "ann.qlenc.lock",
                            "ann.qlenc.unlisted",
                            "ann.qlenc.damaged",
                            "ann.qlenc.damaged-told",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt.progress",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt.progress-journal"};
    QString script = "while :; do for d in \"$1\" \"$2\"; do for n in";
    for (const QString &name : names)
        script += " '" + name + "'";
    script += "; do ln -sfn \"$3\" \"$d/.$n.new\" 2>/dev/null && mv -Tf \"$d/.$n.new\" \"$d/$n\" 2>/dev/null; "
              "done; done; done";
    QProcess planter;
    planter.start("setpriv",
                  {QStringLiteral("--reuid=%1").arg(OtherUser::kUid), QStringLiteral("--regid=%1").arg(OtherUser::kUid),
                   "--clear-groups", "sh", "-c", script, "planter", sharedFolder, privateFolder, victim});
    ASSERT_TRUE(planter.waitForStarted(5000));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    for (const QString name : {"one.txt", "two.txt", "three.txt"}) {
        writeText(tree() + "/docs 1/" + name, name.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return journals().isEmpty() && indexedFilesNamed("one.txt") == 1 && indexedFilesNamed("two.txt") == 1 &&
                   indexedFilesNamed("three.txt") == 1;
        },
        120000))
        << QDir(privateFolder).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    // A daemon killed in a job, as the record it left In progress says: the next one notes it.
    TarnixScheduleItem left = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    left.setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(left).saved());
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    DaemonProgram restarted;
    ASSERT_TRUE(restarted.start());
    EXPECT_TRUE(waitUntil([&] { return IndexHealth::unlistedFilesReason(mainIndex()).has_value(); }, 30000));
    EXPECT_EQ(restarted.stop(), 0);
    const std::optional<QString> noted = IndexHealth::unlistedFilesReason(mainIndex());
    EXPECT_TRUE(noted && noted->contains("ended during a scheduled backup")) << noted.value_or("none").toStdString();

    planter.kill();
    planter.waitForFinished(5000);
    EXPECT_EQ(readText(victim), victimBefore) << "nothing was written through a link";
    EXPECT_TRUE(QFileInfo(sharedFolder + "/ann.qlenc-wal").isSymLink()) << "the planter ran all along";
    for (const QFileInfo &entry :
         QDir(privateFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_TRUE(entry.isFile() && !entry.isSymLink() && entry.ownerId() == ::geteuid())
            << entry.fileName().toStdString();
    expectMainIndexWhole();
}

// Another local user keeps exchanging the user's folder on a drive all users share with a twin
// of theirs (an index folder with links at the index's names, a computer folder that is a link
// to a folder open to all) while the user's daemon runs jobs. While that user owns the brand
// folder, which lets its owner move any folder in it, every job is refused with the reason and
// what clears it; given to root, as the reason says, the exchange is refused to that user and
// every job completes. A folder put in the user's place all the same once a job stored its files
// (by root here) ends that job with that cause, not as a lost drive. Nothing of the user's lands
// in the other user's folders, and the user's files and index stay whole.
TEST_F(DaemonIndexTest, AUsersFolderAnotherUserExchangesWithATwinTakesNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/" + brandFolder();
    const QString userFolder = brand + "/ann";
    const QString twin = brand + "/ann-twin";
    const QString theirs = root() + "/theirs";
    ASSERT_EQ(::chmod(QFile::encodeName(drive()).constData(), 01777), 0);  // a drive all users share
    OtherUser::openPathTo(drive());
    // The daemon's engines read the scenario file, which holds a run only where the test says.
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty(); }, 120000));

    ASSERT_NO_FATAL_FAILURE(plantTwinUserFolder(twin, theirs));
    const QStringList twinBefore = entriesBelow(twin);
    ASSERT_EQ(twinBefore.size(), 8);

    OtherUsersExchange exchanger(userFolder, twin);

    // The brand folder is that user's (an earlier version took it, being sticky): no job is run.
    ASSERT_EQ(::chown(QFile::encodeName(brand).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("exchanged")) << exchanger.told().toStdString();
    for (const QString file : {"refused 1.txt", "refused 2.txt"}) {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = startJob(file);
        const QString error = waitForNotice(daemon, told);
        EXPECT_TRUE(error.contains(brand + " belongs to another user (") && error.contains("chown root"))
            << error.toStdString();
        EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
    }
    exchanger.stop();

    // Given to root: that user may exchange nothing in it, and every job completes.
    ASSERT_EQ(::chown(QFile::encodeName(brand).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("refused: Operation not permitted")) << exchanger.told().toStdString();
    for (const QString file : {"stored 1.txt", "stored 2.txt"}) {
        writeText(tree() + "/docs 0/" + file, file.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    }
    EXPECT_FALSE(exchanger.told().contains("exchanged")) << exchanger.told().toStdString();
    exchanger.stop();

    // Exchanged all the same while a job runs, with a folder of that user's where the computer folder is a
    // file: the job's copies that follow find no folder to land in.
    const QString decoy = brand + "/ann-decoy";
    ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -m 0755 \"$1\" && : > \"$1/Office\"", "decoy", decoy}), 0);
    ASSERT_NO_FATAL_FAILURE(expectAJobToldMovedWhenExchangedMidway(daemon, userFolder, decoy));
    EXPECT_EQ(QDir(decoy).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Office"});
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    for (const QString file : {"refused 1.txt", "stored 2.txt", "moved.txt"})
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed(file) == 1; }, 120000)) << file.toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    EXPECT_EQ(entriesBelow(twin), twinBefore) << "nothing is made in the other user's folders";
    EXPECT_TRUE(QDir(theirs).isEmpty());
    expectDriveHoldsTree();
    expectMainIndexWhole();
}

// Another local user keeps exchanging the brand folder in the user's own volume folder, which the
// user left open to all without the sticky bit, with a twin of theirs (a user folder open to all
// with an index folder of links at the index's names, a computer folder that is a link to a folder
// of theirs) while the user's daemon runs jobs. The first walk of a job to reach the drive makes
// the volume folder sticky: from then on the exchange is refused to that user, and every job
// completes, or is refused before it writes where the twin stood at the brand folder's name then.
// A brand folder exchanged all the same while a job runs (by root here) is told as moved by another
// user. Nothing of the user's lands in the other user's folders.
TEST_F(DaemonIndexTest, ABrandFolderAnotherUserExchangesInTheUsersOwnVolumeFolderTakesNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/" + brandFolder();
    const QString twin = drive() + "/twin";
    const QString theirs = root() + "/theirs";
    const QByteArray nativeDrive = QFile::encodeName(drive());
    OtherUser::openPathTo(drive());
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty(); }, 120000));

    // Opened to all by hand after the first backup.
    ASSERT_EQ(::chmod(nativeDrive.constData(), 0777), 0);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0777", twin}), 0);
    ASSERT_NO_FATAL_FAILURE(plantTwinUserFolder(twin + "/ann", theirs));
    const QStringList twinBefore = entriesBelow(twin);
    ASSERT_EQ(twinBefore.size(), 9);

    OtherUsersExchange exchanger(brand, twin);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("exchanged")) << exchanger.told().toStdString();
    for (const QString file : {"during 1.txt", "during 2.txt", "during 3.txt"}) {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = startJob(file);
        const QString error = waitForNotice(daemon, told);
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) != TarnixScheduleItem::InProgress; }, 60000));
        if (statusOf(once) == TarnixScheduleItem::Completed) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.contains(brand + " belongs to another user (") && error.contains("chown root"))
            << error.toStdString();
    }
    EXPECT_TRUE(exchanger.waitFor("refused: Operation not permitted")) << exchanger.told().toStdString();
    struct stat driveInfo
    {};
    ASSERT_EQ(::stat(nativeDrive.constData(), &driveInfo), 0);
    EXPECT_EQ(driveInfo.st_mode & 07777, 01777u) << "made sticky";
    exchanger.stop();

    // Exchanged all the same while a job runs, with a folder of that user's where the user folder is a file.
    const QString decoy = drive() + "/decoy";
    ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -m 0755 \"$1\" && : > \"$1/ann\"", "decoy", decoy}), 0);
    ASSERT_NO_FATAL_FAILURE(expectAJobToldMovedWhenExchangedMidway(daemon, brand, decoy));
    EXPECT_EQ(entriesBelow(decoy), QStringList{"/ann"});
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    for (const QString file : {"during 1.txt", "during 2.txt", "during 3.txt", "moved.txt"})
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed(file) == 1; }, 120000)) << file.toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    EXPECT_EQ(entriesBelow(twin), twinBefore) << "nothing is made in the other user's folders";
    EXPECT_TRUE(QDir(theirs).isEmpty());
    expectDriveHoldsTree();
    expectMainIndexWhole();
}

}  // namespace
