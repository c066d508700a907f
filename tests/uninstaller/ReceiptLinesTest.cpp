// Receipt lines that would lead the removal out of the installation, run as
// the program runs them (the platform's services; as root, as CI runs, every
// item is removed by this process itself).
#include "RecordingRemovalServices.h"
#include "support/FakePrivilegedRunner.h"
#include "support/SandboxFixture.h"
#include "uninstaller/removal/PlatformRemovalServices.h"
#include "uninstaller/removal/UninstallRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using Action = UninstallStep::Action;

// Builds an installation under the sandbox's prefix, with a file outside it that no receipt line
// may reach.
class ReceiptLinesTest : public SandboxFixture
{
protected:
    QString app() const { return root() + "/prefix/lib/tarnixvidezud"; }
    QString receipt() const { return app() + "/TarnixVidezud.receipt"; }
    QString program() const { return app() + "/bin/TarnixVidezud"; }
    QString elsewhere() const { return root() + "/elsewhere"; }
    QString victim() const { return elsewhere() + "/victim.txt"; }

    // Runs one RemoveInstall step over the receipt with the platform's real services and returns
    // the run's report.
    UninstallRun::Report uninstall()
    {
        const QList<UninstallStep> steps = {{Action::RemoveInstall, {receipt()}, true, {}, {}, {}}};
        // The runner accepts only the commands the allow list derives from these steps.
        FakePrivilegedRunner runner(QLAuthentication::allowListFor(steps));
        QLAuthentication authentication(runner);
        LoginItems loginItems;
        PlatformRemovalServices services(authentication, loginItems);
        const UninstallRun::Report report = UninstallRun(services).execute(steps, {});
        EXPECT_TRUE(runner.commands.isEmpty());  // root removes what it removes itself
        return report;
    }
};

TEST_F(ReceiptLinesTest, LinesLeadingOutOfTheInstallationAreRefusedWithTheirReason)
{
    // The ownership and permission cases need root to chown and to remove what the receipt names.
    ASSERT_EQ(::geteuid(), 0u) << "the uninstaller's removal as root (as CI runs)";
    const auto chmod = [](const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
    // Hands the path to an id other than root's; the result is checked by the cases that use it.
    const auto chown = [](const QString &path) { return ::chown(QFile::encodeName(path).constData(), 65534, 65534); };
    struct Case
    {
        const char *what;
        std::function<QString()> prepare;  // makes the case and gives the receipt's line
        QString failure;                   // the report's line about it
        bool programGoes;                  // the receipt's good line is taken
    };
    const Case cases[] = {
        {"a line outside the installation", [&] { return victim(); }, victim() + " lies outside the installation",
         true},
        {"a line climbing out", [&] { return app() + "/../../../elsewhere/victim.txt"; },
         app() + "/../../../elsewhere/victim.txt leads out of its folder", true},
        {"a line under a linked folder",
         [&] {
             // The link makes a path under the installation resolve into the outside folder.
             QFile::link(elsewhere(), app() + "/resources");
             return app() + "/resources/victim.txt";
         },
         app() + "/resources/victim.txt was left in place: resources on its way is a link or no folder", true},
        {"a link as a line",
         [&] {
             QFile::link(victim(), app() + "/bin/txruvo");
             return app() + "/bin/txruvo";
         },
         app() + "/bin/txruvo was left in place: it is a link", true},
        {"a receipt others may write",
         [&] {
             // Anyone may now write the receipt, so the whole receipt must be refused.
             chmod(receipt(), 0666);
             return program();
         },
         receipt() + " was not used: " + receipt() + " can be changed by another user", false},
        {"a receipt in a folder others may write",
         [&] {
             // A writable folder on the receipt's way also rejects the receipt.
             chmod(app(), 0777);
             return program();
         },
         receipt() + " was not used: " + app() + " can be changed by another user", false},
        {"a receipt of another user",
         [&] {
             EXPECT_EQ(chown(receipt()), 0);
             return program();
         },
         receipt() + " was not used: " + receipt() + " can be changed by another user", false},
        {"a folder of another user on the receipt's way",
         [&] {
             EXPECT_EQ(chown(root() + "/prefix"), 0);
             return program();
         },
         receipt() + " was not used: " + root() + "/prefix can be changed by another user", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // Starts each case from scratch so links, modes and owners left by the one before don't
        // leak into it.
        QDir(root() + "/prefix").removeRecursively();
        writeText(victim(), "keep");
        writeText(program(), "x");
        // First line is the name and version, then the one good line; the case's own line is
        // appended after it.
        writeText(receipt(), "TarnixVidezud 0.1\n" + program().toUtf8() + "\n");
        const QString line = test.prepare();
        QFile receiptFile(receipt());
        ASSERT_TRUE(receiptFile.open(QIODevice::Append));
        receiptFile.write(line.toUtf8() + "\n");
        receiptFile.close();

        const UninstallRun::Report report = uninstall();
        // Exactly one failure: the refused line or receipt, and nothing else.
        EXPECT_EQ(report.failures, QStringList{test.failure});
        EXPECT_TRUE(QFileInfo::exists(victim()));
        // A refused line still lets the good line and the receipt go; a refused receipt keeps
        // both.
        EXPECT_EQ(QFileInfo::exists(program()), !test.programGoes);
        EXPECT_EQ(QFileInfo::exists(receipt()), !test.programGoes);
    }
}

}  // namespace
