#include "txruvo/drive/ClaimJournal.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// A dead run's claim journal is read in pieces, never whole: the claims on lines
// that straddle a piece's end, or that follow a line longer than any path, are
// found; the last line, cut by the kill before its break, names none.
TEST(ClaimJournalTest, ADeadRunsJournalIsReadInPiecesLineByLine)
{
    QTemporaryDir folder;
    const QString dataRoot = folder.path() + "/Office";
    const QString staging = dataRoot + "/.staging";
    ASSERT_TRUE(QDir().mkpath(staging) && QDir().mkpath(dataRoot + "/a"));
    for (const char *claim : {"/a/one", "/a/two", "/a/three", "/a/cut"}) {
        QFile file(dataRoot + claim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));  // an empty file without its marker, as claimed
    }
    QByteArray journal = "/a/one\n/" + QByteArray(100 * 1024, 'x') + "\n/a/two\n";
    journal += QByteArray(64 * 1024 - 3 - journal.size() % (64 * 1024), '\n') + "/a/three\n/a/cut";
    QFile journalFile(staging + "/run" + ClaimJournal::kSuffix);
    ASSERT_TRUE(journalFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(journalFile.write(journal), journal.size());
    journalFile.close();

    const UniqueFd stagingFd(::open(QFile::encodeName(staging).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const QString name = QStringLiteral("run") + ClaimJournal::kSuffix;
    EXPECT_EQ(ClaimJournal::unnamedClaims(stagingFd.get(), name, dataRoot),
              (QSet<QString>{"/a/one", "/a/two", "/a/three"}));
    int asideNames = 0;
    ClaimJournal::settle(stagingFd.get(), name, dataRoot,
                         [&] { return staging + QStringLiteral("/settling-%1.part").arg(asideNames++); });
    EXPECT_EQ(QDir(dataRoot + "/a").entryList(QDir::Files), QStringList{"cut"});
    EXPECT_FALSE(QFile::exists(journalFile.fileName()));
}

}  // namespace
