#include "session/manager/BackedUpFileQueue.h"
#include "session/manager/RuvoBackupManager.h"

#include "session/SessionTestSupport.h"
#include "support/DriveImageSet.h"
#include "support/SandboxFixture.h"

#include "common/texts/QLLocalizedString.h"
#include "common/volumes/DriveFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

// Folders whose names differ only by letter case, backed up through the session
// driver with its two engines at once onto the drives users have. A drive that
// folds case (exFAT) holds one name for both: whichever engine makes its
// folder first stores its file, the other file fails naming that folder, and
// the index lists what the drive holds; ext4 stores both.

namespace {

// What the session hands on to the drive's index: its list once the session ends.
class IndexedFiles : public BackedUpFileQueue
{
public:
    void addBackedUpFile(const BackedUpFile &file) override { files.insert(file.filename); }
    void withdrawBackedUpFile(const BackedUpFile &file) override { files.remove(file.filename); }
    QSet<QString> files;
};

class SessionCaseFoldTest : public SandboxFixture, public testing::WithParamInterface<DriveImage::FileSystem>
{
public:
    using FileSystem = DriveImage::FileSystem;
    static constexpr FileSystem kFileSystems[] = {FileSystem::Ext4, FileSystem::Exfat};

protected:
    static constexpr int kRounds = 20;

    static void SetUpTestSuite() { sDrives = std::make_unique<DriveImageSet>(kFileSystems); }
    static void TearDownTestSuite() { sDrives.reset(); }

    void SetUp() override
    {
        SandboxFixture::SetUp();
        qunsetenv("TXRUVO_SCENARIO");
    }

    QString source(const QString &relative) const { return root() + "/tree" + relative; }

    // Writes the file with this content and a time shared by all, so that one could pass for another.
    void writeSource(const QString &relative, const QByteArray &content) const
    {
        writeText(source(relative), content);
        QFile file(source(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime));
    }

    // One backup session of the selected folders, in this order, into the computer folder of
    // that name, fresh on the drive.
    QString backUp(FileSystem fileSystem, const QString &computerFolder, const QStringList &folders)
    {
        // A volume folder of this test's: a data root is made only on a volume there is.
        const QString volume = (*sDrives)[fileSystem].mountPoint() + "/" + QFileInfo(root()).fileName();
        EXPECT_TRUE(QDir().mkpath(volume));
        const QString destination = volume + "/TarnixVidezud/ann/" + computerFolder;
        QString error;
        EXPECT_TRUE(DriveFolders::makeDataRoot(destination, &error)) << error.toStdString();
        delegate = std::make_unique<SessionRecorder>();
        index.files.clear();
        manager = makeBackupManager(fastTimings(), *delegate, applicationFolder(), destination,
                                    QLLocalizedString("ExecuterPathRuvo"));
        QStringList selection;
        for (const QString &folder : folders)
            selection << source(folder);
        // Selected one by one, the folders' files are dealt to the two engines in turn.
        manager->startBackup({selection, destination, "/" + computerFolder, true, &index});
        EXPECT_TRUE(delegate->waitForEnd(60000));
        return destination;
    }

    // The file of the pair whose folder the drive holds in exactly its spelling, its content as in the source.
    QStringList storedOf(const QString &destination, const QStringList &pair) const
    {
        QStringList stored;
        const QStringList folders = QDir(destination + source("")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &file : pair) {
            const QFileInfo info(source(file));
            if (!folders.contains(info.dir().dirName()) ||
                !QDir(destination + info.path()).entryList(QDir::Files).contains(info.fileName()))
                continue;
            stored << file;
            EXPECT_EQ(readText(destination + source(file)), readText(source(file))) << file.toStdString();
        }
        return stored;
    }

    static inline std::unique_ptr<DriveImageSet> sDrives;

    std::unique_ptr<SessionRecorder> delegate;
    IndexedFiles index;
    std::unique_ptr<RuvoBackupManager> manager;
};

// Each round deals each pair's two files to the two engines, which run at once:
// on a drive that folds case one of each pair is stored and the other fails once,
// naming the folder that stands in its way; the index lists what the drive holds.
TEST_P(SessionCaseFoldTest, AFolderCasePairKeepsOneFolderAndFailsTheOtherWhicheverEngineComesFirst)
{
    const FileSystem fileSystem = GetParam();
    ASSERT_TRUE((*sDrives)[fileSystem].isMounted()) << qPrintable((*sDrives)[fileSystem].reason());
    const struct
    {
        const char *name;
        QStringList pair;
        QList<QByteArray> contents;
    } pairs[] = {
        {"same-named files", {"/Fold/same.txt", "/fold/same.txt"}, {"upper", "lower"}},
        {"different names", {"/Case/x.txt", "/case/y.txt"}, {"x", "y"}},
    };
    for (const auto &pair : pairs)
        for (int i = 0; i < 2; ++i)
            writeSource(pair.pair.at(i), pair.contents.at(i));
    writeSource("/Before/a.txt", "stored before");
    const bool folds = fileSystem != FileSystem::Ext4;
    // The account's drive, used before: its record is kept there.
    backUp(fileSystem, "Before", {"/Before"});
    ASSERT_EQ(delegate->settledEndStates(), QStringList{"success"}) << qPrintable(delegate->events.join(" | "));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        // Either spelling may come first.
        const int first = round % 2;
        QStringList folders;
        for (const auto &pair : pairs)
            for (const int i : {first, 1 - first})
                folders << QFileInfo(pair.pair.at(i)).path();
        const QString destination = backUp(fileSystem, QStringLiteral("Office-%1").arg(round), folders);
        const QString events = delegate->events.join(" | ");
        EXPECT_EQ(delegate->settledEndStates(),
                  QStringList{folds ? "failure: 2 file(s) could not be backed up." : "success"})
            << qPrintable(events);

        QSet<QString> onDrive;
        for (const auto &pair : pairs) {
            SCOPED_TRACE(pair.name);
            const QStringList stored = storedOf(destination, pair.pair);
            ASSERT_EQ(stored.size(), folds ? 1 : 2) << qPrintable(events);
            for (const QString &file : stored)
                onDrive.insert(source(file));
            if (!folds)
                continue;
            const QString failed = source(pair.pair.at(1 - pair.pair.indexOf(stored.first())));
            const QString standing = QFileInfo(source(stored.first())).path();
            const QString told = "error: Error: " + failed + " Reason: Operation not permitted (" + failed +
                                 " cannot be stored beside " + standing +
                                 " on this drive: names that differ only by letter case are one name there)";
            EXPECT_EQ(delegate->count(told), 1) << qPrintable(events);
        }
        EXPECT_EQ(manager->failureFileCount(), folds ? 2 : 0) << qPrintable(events);
        EXPECT_EQ(manager->succesFileCount(), onDrive.size());
        EXPECT_EQ(index.files, onDrive) << "the index lists what the drive holds";
        manager.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(OnEachDrive, SessionCaseFoldTest, testing::ValuesIn(SessionCaseFoldTest::kFileSystems),
                         [](const testing::TestParamInfo<DriveImage::FileSystem> &info) {
                             return std::string(DriveImage::name(info.param));
                         });

}  // namespace
