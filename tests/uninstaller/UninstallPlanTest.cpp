/*
 * Checks the steps UninstallPlan::forRunningBrand builds from the running brand's text table, and
 * the rule RemovalPathCheck::refusal applies to what may be removed. The fixture switches brand by
 * setting TX_BRAND and reloading the program's texts, so every plan built afterwards reads that
 * brand's table. The first test compares each step, in order, with an expected list for two brands
 * and two program folders. The second edits a copy of the table so keys vanish or values name a
 * root or a relative path, and expects refusals rather than subjects. The third feeds single paths
 * to the removal check.
 */
#include "uninstaller/removal/UninstallPlan.h"
#include "common/context/ProgramContext.h"
#include "common/texts/TextTable.h"
#include "platform/PathRoots.h"
#include "platform/PathStandardizer.h"
#include "support/SandboxFixture.h"
#include "uninstaller/removal/RemovalPathCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

using Action = UninstallStep::Action;

class UninstallPlanTest : public SandboxFixture
{
protected:
    // The texts are reloaded after the variable changes, so the next plan reads this brand's table
    // rather than the one loaded before.
    void useBrand(const char *brand)
    {
        qputenv("TX_BRAND", brand);
        ProgramContext::current().texts().reload();
    }
};

// A program is known by the real path of its executable.
QString realPath(const QString &path)
{
    // canonicalFilePath gives an empty string for a path that does not exist, so such a path is
    // only cleaned: a missing "/build/bin/../bin/x" becomes "/build/bin/x".
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(path) : real;
}

// The steps of each brand, in order, each of that brand's own folders and programs. Paths are
// joined as the brand's texts join them, wherever the programs lie: also in a build folder
// right below a top-level folder, whose installation prefix is "/".
TEST_F(UninstallPlanTest, EachBrandRemovesItsOwnInstallationAndFolders)
{
    const QString data = home() + "/.local/share";
    const QString config = home() + "/.config";
    const auto join = [](const QString &folder, const QString &name) {
        return PathStandardizer::standardizePath(folder + '/' + name);
    };
    // The destructor puts TX_BIN_DIR back when the test leaves its scope, also when an ASSERT
    // returns early, so later tests see the folder they started with.
    const struct RestoredAtTheEnd
    {
        QByteArray programs = qgetenv("TX_BIN_DIR");
        ~RestoredAtTheEnd() { qputenv("TX_BIN_DIR", programs); }
    } builtIn;
    // Four plans in all: each brand with the built-in program folder and with "/build/bin".
    for (const char *brand : {"Tarnix", "Quellon"}) {
        for (const QByteArray &programs : {builtIn.programs, QByteArray("/build/bin")}) {
            SCOPED_TRACE(brand + (" in " + programs).toStdString());
            qputenv("TX_BIN_DIR", programs);
            useBrand(brand);
            const QString bin = PathRoots::programFolder();
            const QString app = PathRoots::applicationFolder();
            // For "Tarnix" this is "TarnixVidezud", the name every path of the plan is built on.
            const QString p = QString::fromLatin1(brand) + "Videzud";
            const QString receipt = join(app, p + ".receipt");
            const QString entry = join(PathRoots::installPrefix(), "share/applications/" + p + ".desktop");
            // Fifteen steps; only the txdaemon and txruvo StopProgram steps carry the receipt in
            // their last field, and eleven have the third field set, as the count below checks.
            const QList<UninstallStep> expected = {
                {Action::StopProgram, {realPath(join(bin, p))}, true, {}, {}, {}},
                {Action::StopProgram, {realPath(join(bin, p + "Monitor"))}, true, {}, {}, {}},
                {Action::StopProgram, {realPath(join(bin, "txdaemon"))}, false, {}, {}, receipt},
                {Action::RemoveInstall, {receipt}, true, {}, entry, {}},
                {Action::RemoveItems, {support() + '/' + p}, true, {}, {}, {}},
                {Action::RemoveItems, {data + '/' + p, config + '/' + p}, true, {}, {}, {}},
                {Action::RemoveItems, {config + '/' + p + "/Scheduler.plist"}, true, {}, {}, {}},
                {Action::RemoveItems, {config + '/' + p + "/Monitor.plist"}, true, {}, {}, {}},
                {Action::RemoveItems, {receipt}, true, {}, {}, {}},
                {Action::RemoveItems, {data + "/applications/" + p + ".desktop", entry}, false, {}, {}, {}},
                {Action::StopProgram, {realPath(join(bin, "txruvo"))}, false, {}, {}, receipt},
                {Action::RemoveLoginItems, {join(bin, p), join(bin, p + "Monitor")}, true, {}, {}, {}},
                {Action::RemoveNamedLoginItems, {p + "Monitor"}, false, {}, {}, {}},
                {Action::RemoveItems, {data + '/' + p + "/LoginInfo.plist"}, true, {}, {}, {}},
                {Action::RemoveItems, {data + '/' + p + "/ApplicationStatus.plist"}, true, {}, {}, {}},
            };
            const QList<UninstallStep> steps = UninstallPlan::forRunningBrand();
            // Stops before the loop would index past the shorter list.
            ASSERT_EQ(steps.size(), expected.size());
            for (qsizetype i = 0; i < steps.size(); ++i) {
                // Subjects are compared on their own first so that a mismatch prints the two path
                // lists; the full comparison then prints the step's refusals.
                EXPECT_EQ(steps[i].subjects, expected[i].subjects) << "step " << i;
                EXPECT_EQ(steps[i], expected[i]) << "step " << i << ": " << steps[i].refusals.join(", ").toStdString();
            }
            EXPECT_EQ(
                std::count_if(steps.begin(), steps.end(), [](const UninstallStep &s) { return s.advancesProgress; }),
                11);
        }
    }
}

// A key the table lacks gives its own text, and a value may name a whole root:
// neither is ever taken for something to remove.
TEST_F(UninstallPlanTest, MissingKeysAndRootsAreRefusedNeverRemoved)
{
    // The edited table is written inside the sandbox, while the installed one is only read.
    const QString resources = root() + "/resources";
    QDir().mkpath(resources + "/Tarnix");
    // TX_RESOURCES is not yet set, so this reads the brand's installed table.
    QFile original(PathRoots::resourcesFolder() + "/Tarnix/Localizable.plist");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QString table = QString::fromUtf8(original.readAll());
    // Renamed keys make the lookups of LoginInfo, ExecuterPath and MonitorExecName miss.
    table.replace("<key>LoginInfo</key>", "<key>RetiredLoginInfo</key>");
    table.replace("<key>ExecuterPath</key>", "<key>RetiredExecuterPath</key>");
    table.replace("<key>MonitorExecName</key>", "<key>RetiredMonitorExecName</key>");
    // The config folder itself, a root, instead of a folder below it.
    table.replace("<string>${CONFIG}/TarnixVidezud</string>", "<string>${CONFIG}</string>");
    table.replace("<string>${DATA}/TarnixVidezud/ApplicationStatus.plist</string>", "<string>/etc/passwd</string>");
    table.replace("<string>${PREFIX}/share/applications/TarnixVidezud.desktop</string>",
                  "<string>applications/TarnixVidezud.desktop</string>");
    writeText(resources + "/Tarnix/Localizable.plist", table.toUtf8());
    // The copy is used only once the variable points at it and the texts are reloaded.
    qputenv("TX_RESOURCES", resources.toUtf8());
    ProgramContext::current().texts().reload();
    const QList<UninstallStep> steps = UninstallPlan::forRunningBrand();
    qunsetenv("TX_RESOURCES");

    // Step 5 loses only its config path; its data path stays a subject.
    EXPECT_EQ(steps[5].subjects, QStringList{home() + "/.local/share/TarnixVidezud"});  // the rest of a step still runs
    EXPECT_EQ(steps[5].refusals, QStringList{home() + "/.config holds more than this program's files"});
    // A relative desktop path is refused, so the install step gets no desktop entry.
    EXPECT_TRUE(steps[3].desktopEntry.isEmpty());  // so the receipt's line of it is refused
    // Step 9 keeps the data-side desktop file and refuses the relative one.
    EXPECT_EQ(steps[9].subjects.size(), 1);
    EXPECT_EQ(steps[9].refusals, QStringList{"applications/TarnixVidezud.desktop is not an absolute path"});
    // The txruvo stop has nothing to stop once ExecuterPath is gone.
    EXPECT_TRUE(steps[10].subjects.isEmpty());
    EXPECT_EQ(steps[10].refusals, QStringList{"ExecuterPath has no value"});
    EXPECT_TRUE(steps[12].subjects.isEmpty());
    EXPECT_EQ(steps[12].refusals, QStringList{"MonitorExecName has no value"});
    EXPECT_TRUE(steps[13].subjects.isEmpty());
    EXPECT_EQ(steps[13].refusals, QStringList{"LoginInfo has no value"});
    EXPECT_TRUE(steps[14].subjects.isEmpty());
    EXPECT_EQ(steps[14].refusals, QStringList{"/etc/passwd lies outside the program's folders"});
}

// Only paths strictly below a root pass: empty and relative paths, the roots themselves, their
// ancestors such as "/" and "~/.local", and a ".." path that climbs back to "~/.local" are all
// refused.
TEST_F(UninstallPlanTest, OnlyPathsBelowTheRootsMayBeRemoved)
{
    const QString data = home() + "/.local/share";
    const struct
    {
        QString path;
        bool removable;
    } cases[] = {
        {data + "/TarnixVidezud", true},
        {support() + "/TarnixVidezud/Users", true},
        {"", false},
        {"TarnixVidezud", false},
        {"/", false},
        {home(), false},
        {data, false},
        {home() + "/.local", false},
        {support(), false},
        {PathRoots::programFolder(), false},
        {data + "/TarnixVidezud/../..", false},
    };
    // An empty refusal means the path may be removed.
    for (const auto &test : cases)
        EXPECT_EQ(RemovalPathCheck::refusal(test.path).isEmpty(), test.removable) << test.path.toStdString();
}

}  // namespace
