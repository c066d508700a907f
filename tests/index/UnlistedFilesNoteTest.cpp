#include "IndexFixture.h"

#include "common/texts/QLLocalizedString.h"
#include "index/IndexHealth.h"

#include <QDir>
#include <QProcess>

#include <functional>

#include <sys/stat.h>

// The note that the index may lack files the drive keeps, where the index's folder takes no file: it is kept
// in the user's own folder of such notes, read by the same one look as the note beside the index, proven the
// user's own regular file before it is believed, and cleared by the rebuild that read it.
class UnlistedFilesNoteTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    void TearDown() override
    {
        for (const QString &path : {folder(), asideFolder(), mainIndexPath() + ".unlisted"})
            if (QFileInfo::exists(path))
                QProcess::execute("chattr", {"-i", path});
        IndexFixture::TearDown();
    }

    bool closeIndexFolder() { return QProcess::execute("chattr", {"+i", folder()}) == 0; }
    static QString asideFolder() { return QLLocalizedString("UnlistedFilesNotesFolder"); }
    static QStringList asideNotes() { return QDir(asideFolder()).entryList(QDir::Files | QDir::System); }
};

TEST_F(UnlistedFilesNoteTest, ANoteTheIndexFolderRefusesIsKeptAsideReadAsOneAndClearedByTheRebuild)
{
    ASSERT_TRUE(closeIndexFolder()) << "the sandbox's file system takes no immutable attribute";
    EXPECT_TRUE(IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
    EXPECT_FALSE(QFile::exists(mainIndexPath() + ".unlisted"));
    ASSERT_EQ(asideNotes().size(), 1);
    EXPECT_EQ(QFileInfo(asideFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0) << "private";
    const std::optional<QString> read = IndexHealth::unlistedFilesReason(mainIndexPath());
    EXPECT_EQ(read, "rows refused\n");
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(root() + "/other/" + kUser + ".qlenc")) << "keyed by the path";

    // A writer that dies during the rebuild keeps the notes; both go once the rebuild read all they say.
    QProcess::execute("chattr", {"-i", folder()});
    ASSERT_TRUE(IndexHealth::unlistedFilesFound(mainIndexPath(), "a writer died"));
    EXPECT_EQ(IndexHealth::unlistedFilesReason(mainIndexPath()), "a writer died\nrows refused\n");
    IndexHealth::clearUnlistedFiles(mainIndexPath(), *read);
    EXPECT_EQ(asideNotes().size(), 1);
    IndexHealth::clearUnlistedFiles(mainIndexPath(), "a writer died\nrows refused\n");
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath()));
    EXPECT_TRUE(asideNotes().isEmpty());
}

// What stands at the aside note's name is believed only as the user's own regular file: a FIFO or a link
// there holds as a note that cannot be read, never as none. Where neither place takes the note, the
// finder hears so.
TEST_F(UnlistedFilesNoteTest, WhatStandsAtTheAsideNoteIsProvenAndANoteKeptNowhereIsSaid)
{
    ASSERT_TRUE(closeIndexFolder());
    ASSERT_TRUE(IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
    const QString note = QDir(asideFolder()).filePath(asideNotes().value(0));
    ASSERT_TRUE(QFile::remove(note));
    ASSERT_EQ(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
    const std::optional<QString> fifo = IndexHealth::unlistedFilesReason(mainIndexPath());
    ASSERT_TRUE(fifo);
    EXPECT_TRUE(fifo->contains("cannot be read")) << fifo->toStdString();
    ASSERT_TRUE(QFile::remove(note));
    ASSERT_TRUE(QFile::link(root() + "/elsewhere", note));
    writeText(root() + "/elsewhere", "not a note\n");
    const std::optional<QString> link = IndexHealth::unlistedFilesReason(mainIndexPath());
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->contains("not a note")) << link->toStdString();

    // Removed only as the sandbox's own folder: an empty or relative name would be the working folder.
    ASSERT_TRUE(QDir::isAbsolutePath(asideFolder()) && asideFolder().startsWith(root() + '/'))
        << asideFolder().toStdString();
    ASSERT_TRUE(QFile::remove(note) && QDir(asideFolder()).removeRecursively());
    writeText(asideFolder(), "a file where the folder goes");
    EXPECT_FALSE(IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
}

// Where neither the index's folder nor the user's own folder of notes takes the note (that folder refuses
// it, or a file stands where it goes), the running program holds it: read by the same one look, so its
// gates hold and its Restore page rebuilds, and cleared by the rebuild that read it, for good.
TEST_F(UnlistedFilesNoteTest, ANoteKeptNowhereIsHeldByTheRunningProgramUntilTheRebuild)
{
    ASSERT_TRUE(closeIndexFolder());
    ASSERT_TRUE(QDir::isAbsolutePath(asideFolder()) && asideFolder().startsWith(root() + '/'))
        << asideFolder().toStdString();
    const std::function<void()> refusals[] = {
        [] {
            ASSERT_TRUE(QDir().mkpath(asideFolder()));
            ASSERT_TRUE(QFile::setPermissions(asideFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            ASSERT_EQ(QProcess::execute("chattr", {"+i", asideFolder()}), 0);
        },
        [] {
            ASSERT_EQ(QProcess::execute("chattr", {"-i", asideFolder()}), 0);
            ASSERT_TRUE(QDir(asideFolder()).removeRecursively());
            writeText(asideFolder(), "a file where the folder goes");
        }};
    for (const std::function<void()> &refuseAside : refusals) {
        refuseAside();
        EXPECT_FALSE(IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
        EXPECT_TRUE(asideNotes().isEmpty());
        EXPECT_EQ(IndexHealth::unlistedFilesReason(mainIndexPath()), "rows refused\n");
        EXPECT_FALSE(IndexHealth::unlistedFilesReason(root() + "/other/" + kUser + ".qlenc")) << "keyed by the path";
        IndexHealth::clearUnlistedFiles(mainIndexPath(), "rows refused\n");
        EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath())) << "read again after the rebuild";
    }
}

// What stands at a note's name when the rebuild that read it clears it: whatever the shape, it is read as a
// note no longer, so it starts no second rebuild. A folder is set aside with what it holds, the user's note
// in a folder that refuses its removal is emptied, and one that can be neither removed nor changed stays:
// this program no longer takes it for a note while it says the same, and the user is told once where it
// is and how to remove it. A death noted after the rebuild counts again.
TEST_F(UnlistedFilesNoteTest, ANoteTheRebuildCannotRemoveIsReadNoMoreAndWhatStaysIsToldOnce)
{
    const auto asideNote = [this] {
        // Made by the program itself, where the index's folder takes no note.
        const bool closed = closeIndexFolder();
        EXPECT_TRUE(closed && IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
        QProcess::execute("chattr", {"-i", folder()});
        return QDir(asideFolder()).filePath(asideNotes().value(0));
    };
    const auto folderWithAFile = [](const QString &path) {
        writeText(path + "/kept", "the user's");
        return path;
    };
    const struct
    {
        const char *name;
        std::function<QString()> plant;  // what stands at a note's name, its path
        bool stays;
    } cases[] = {
        {"a folder where the note beside the index goes",
         [&] { return folderWithAFile(mainIndexPath() + ".unlisted"); }, false},
        {"a folder where the note in the user's own folder goes",
         [&] {
             const QString note = asideNote();
             EXPECT_TRUE(QFile::remove(note));
             return folderWithAFile(note);
         },
         false},
        {"the user's note in a folder that refuses its removal",
         [&] {
             const QString note = asideNote();
             EXPECT_EQ(QProcess::execute("chattr", {"+i", asideFolder()}), 0);
             return note;
         },
         false},
        {"the user's note that refuses its removal and any change",
         [&] {
             EXPECT_TRUE(IndexHealth::unlistedFilesFound(mainIndexPath(), "rows refused"));
             EXPECT_EQ(QProcess::execute("chattr", {"+i", mainIndexPath() + ".unlisted"}), 0);
             return mainIndexPath() + ".unlisted";
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString planted = c.plant();
        const std::optional<QString> read = IndexHealth::unlistedFilesReason(mainIndexPath());
        ASSERT_TRUE(read) << "read as a note";
        IndexHealth::clearUnlistedFiles(mainIndexPath(), *read);
        EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath())) << "a second rebuild would start";
        const std::optional<QString> told = IndexHealth::takeUnclearedNotes(mainIndexPath());
        EXPECT_EQ(told.has_value(), c.stays) << told.value_or(QString()).toStdString();
        EXPECT_FALSE(IndexHealth::takeUnclearedNotes(mainIndexPath())) << "told once";
        if (c.stays) {
            EXPECT_TRUE(told->contains(planted + " that the index of your backup drive may lack files stays"))
                << told->toStdString();
            EXPECT_TRUE(told->contains("(rm " + planted + ")")) << told->toStdString();
            // Another death since: the note says more, and is read again.
            QProcess::execute("chattr", {"-i", planted});
            ASSERT_TRUE(IndexHealth::unlistedFilesFound(mainIndexPath(), "a writer died"));
            EXPECT_TRUE(IndexHealth::unlistedFilesReason(mainIndexPath()));
            ASSERT_TRUE(QFile::remove(planted));
        } else if (QFileInfo(planted + ".aside").isDir()) {
            EXPECT_EQ(readText(planted + ".aside/kept"), "the user's") << "set aside whole";
            ASSERT_TRUE(QDir(planted + ".aside").removeRecursively());
        }
        QProcess::execute("chattr", {"-i", asideFolder()});
        EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath())) << "nothing left for the next case";
    }
}
