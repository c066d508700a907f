#include "support/DriveImage.h"
#include "support/SandboxFixture.h"

#include "txruvo/drive/ClaimJournal.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ClaimSettlingTest = SandboxFixture;

// A run that starts settles the claims of a dead run: each name the dead run
// claimed and never named (an empty file without its marker) goes. Another run
// may name its own copy there at any moment; the settling never removes that
// copy, on a drive with an exclusive rename and on one without (FUSE exFAT,
// where what was moved aside goes back by an exclusive create of its name).
TEST_F(ClaimSettlingTest, ADeadRunsClaimGoesAndACopyNamedThereMeanwhileStays)
{
    const DriveImage exfat(DriveImage::FileSystem::Exfat, root() + "/exfat", "uid=0,umask=022");
    ASSERT_TRUE(exfat.isMounted()) << qPrintable(exfat.reason());
    const struct
    {
        const char *name;
        QByteArray copy;  // what another run names at the claimed path as the settling starts; null: nothing
    } cases[] = {
        {"nothing named meanwhile", QByteArray()},
        {"a fresh copy named meanwhile", "the other run's copy"},
    };
    for (const QString &drive : {root() + "/plain", exfat.mountPoint()}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(qPrintable(drive + ": " + c.name));
            const QString dataRoot = drive + "/" + c.name;
            const QString claimed = dataRoot + "/Docs/a.txt";
            writeText(claimed, QByteArray());
            writeText(dataRoot + "/.txruvo-tmp/dead.claims", "/Docs/a.txt\n");
            const QString copy = dataRoot + "/.txruvo-tmp/other-1.part";
            if (!c.copy.isNull())
                writeText(copy, c.copy);
            const UniqueFd staging(
                ::open(QFile::encodeName(dataRoot + "/.txruvo-tmp").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(staging.isValid());

            int asideNames = 0;
            ClaimJournal::settle(staging.get(), "dead.claims", dataRoot, [&] {
                // The claim was judged by its name; the other run names its copy now.
                if (!c.copy.isNull()) {
                    EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(claimed).constData()), 0);
                }
                return QStringLiteral("%1/.txruvo-tmp/settling-%2.part").arg(dataRoot).arg(asideNames++);
            });

            EXPECT_EQ(QFile::exists(claimed), !c.copy.isNull());
            if (!c.copy.isNull()) {
                EXPECT_EQ(readText(claimed), c.copy);
            }
            const QStringList staged = QDir(dataRoot + "/.txruvo-tmp").entryList(QDir::Files | QDir::Hidden);
            EXPECT_TRUE(staged.isEmpty()) << qPrintable(staged.join(' '));
        }
    }
}

}  // namespace
