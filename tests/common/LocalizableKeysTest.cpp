/*
 * Checks that, for each of two brand names given as the test parameter, the text table resolves
 * path keys to folders under the sandbox's path roots and a few name keys to fixed values. SetUp
 * puts the parameter in TX_BRAND and reloads the program context's texts, so each run reads its
 * own brand's table. Each KeyCase pairs a key with a Root and a tail. expectedPath joins the
 * folder that rootPath gives for the Root with the tail, after putting the product name in place
 * of {P}. The first table also feeds a check that none of its paths lies under the machine-wide
 * support root.
 */
#include "common/context/ProgramContext.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "platform/PathRoots.h"
#include "support/SandboxFixture.h"

#include <algorithm>

// The keys the monitor, the daemon and the uninstaller look up: each resolves in
// both brands, and each path lands under the root it belongs to.
class LocalizableKeysTest : public SandboxFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The reload comes after qputenv, so the texts are read with this run's brand.
        qputenv("TX_BRAND", GetParam());
        ProgramContext::current().texts().reload();
    }
    // For a parameter "Ab" this gives "AbVidezud", the text that goes in place of {P}.
    QString product() const { return QString::fromLatin1(GetParam()) + "Videzud"; }
};

namespace {

// One value for each PathRoots function; rootPath maps each value to its function.
enum class Root
{
    UserData,
    UserConfig,
    Support,
    Programs,
    Application,
    Prefix
};

struct KeyCase
{
    // The text key passed to QLLocalizedString.
    const char *key;
    Root root;
    const char *tail;  // what follows the root; {P} stands for the brand's product name
};

// Files the Mac kept in one folder for every user: per user here, in the user's own folder.
const KeyCase kPerUserControlFiles[] = {
    {"SchedulerSettingsFile", Root::UserData, "/{P}/Schedules.archive"},
    {"SchedulerState", Root::UserData, "/{P}/SchedulerState"},
    {"SchedulerStatus", Root::UserData, "/{P}/SchedulerStatus"},
    {"SchedulerProgress", Root::UserData, "/{P}/SchedulerProgress"},
    {"ApplicationStatusPath", Root::UserData, "/{P}/ApplicationStatus.plist"},
    {"MultiplePCStateFilePath", Root::UserData, "/{P}/TarnixMultipleMacState.plist"},
    // Read as the user's own: a copy another user planted would steer the user's backups or reports.
    {"TimeMachineBackupReferencePath", Root::UserData, "/{P}/%@/TimeMachinebackupReferenceFile.plist"},
    {"DatabaseReIndexingStatusPath", Root::UserData, "/{P}/ReIndexingStatus.plist"},
    {"LoggedInUserNamesListPath", Root::UserData, "/{P}/LoggedInUserNames.plist"},
    {"RootUserFolder", Root::UserData, "/{P}/%@/Support"},
};

// Checked only for where each path lands. It includes MagicFile under the Support root, so these
// keys are kept out of the per-user check.
const KeyCase kLaterKeys[] = {
    {"ApplicationPreferenceFile", Root::UserConfig, "/{P}/Scheduler.plist"},
    {"SchedulerPreferencesFilePath", Root::UserData, "/{P}/SchedulerPreferences.plist"},
    {"BackupFailCountFilePath", Root::UserData, "/{P}/%@/BackupFailCount.plist"},
    {"MonitorUserDefaultsFile", Root::UserConfig, "/{P}/Monitor.plist"},
    {"WebmanagementFilePath", Root::UserData, "/{P}/WebManagement.plist"},
    {"WebmanagementFilePathTemp", Root::UserData, "/{P}/WebManagementReport.plist"},
    {"TrayHelpMarkerFilePath", Root::UserData, "/{P}/installfortray.txt"},
    {"MagicFile", Root::Support, "/{P}/InternalSupport"},
    {"ApplicationExecPath", Root::Programs, "/{P}"},
    {"ApplicationsFolder", Root::Application, ""},
    {"RecieptFilePath", Root::Application, "/{P}.receipt"},
    {"DesktopEntryPath", Root::Prefix, "/share/applications/{P}.desktop"},
};

QString rootPath(Root root)
{
    // Covers every enumerator; the empty return after the switch is reached only by a value
    // outside the enum.
    switch (root) {
    case Root::UserData:
        return PathRoots::userDataRoot();
    case Root::UserConfig:
        return PathRoots::userConfigRoot();
    case Root::Support:
        return PathRoots::machineSupportRoot();
    case Root::Programs:
        return PathRoots::programFolder();
    case Root::Application:
        return PathRoots::applicationFolder();
    case Root::Prefix:
        return PathRoots::installPrefix();
    }
    return {};
}

QString expectedPath(const KeyCase &c, const QString &product)
{
    // Every {P} in the tail is replaced and %@ is left untouched, so the key's value must hold %@
    // literally. Example: a UserData root "/u" with tail "/{P}/SchedulerState" and product
    // "AbVidezud" gives "/u/AbVidezud/SchedulerState".
    return rootPath(c.root) + QString::fromLatin1(c.tail).replace("{P}", product);
}

}  // namespace

TEST_P(LocalizableKeysTest, PathKeysResolveUnderTheSandboxRoots)
{
    // Streams the key with each failure, so a mismatch names the key it came from.
    const auto check = [this](const KeyCase &c) {
        EXPECT_EQ(QLLocalizedString(c.key), expectedPath(c, product())) << c.key;
    };
    // Both tables go through the same check.
    std::for_each(std::begin(kPerUserControlFiles), std::end(kPerUserControlFiles), check);
    std::for_each(std::begin(kLaterKeys), std::end(kLaterKeys), check);
}

TEST_P(LocalizableKeysTest, NoControlFileIsSharedBetweenUsers)
{
    // Every user writes these; in a machine-wide folder one user could rewrite another's.
    for (const KeyCase &c : kPerUserControlFiles)
        EXPECT_FALSE(QLLocalizedString(c.key).startsWith(PathRoots::machineSupportRoot())) << c.key;
}

TEST_P(LocalizableKeysTest, NamesAndAddressesHaveValues)
{
    // this-> is needed because the local name hides the member function.
    const QString product = this->product();
    // The icon names differ by brand; this flag picks which pair is expected.
    const bool tarnix = QString::fromLatin1(GetParam()) == "Tarnix";
    const struct
    {
        const char *key;
        QString value;
    } names[] = {
        {"ApplicationExecName", product},
        {"MonitorExecName", product + "Monitor"},
        {"ExecuterName", "txruvo"},
        {"STunnelName", "stunnel"},
        {"ApplicationIcon", tarnix ? "Portable_tray1" : "trayicon"},
        {"ApplicationAlternateIcon", tarnix ? "Portable_tray2" : "trayicon_slctd"},
    };
    for (const auto &n : names)
        EXPECT_EQ(QLLocalizedString(n.key), n.value) << n.key;
    // Only the scheme of the address is checked.
    EXPECT_TRUE(QLLocalizedString("VersionCheckServiceURL").startsWith("https://"));
}

// The name generator uses the parameter itself, so each test name ends with its brand.
INSTANTIATE_TEST_SUITE_P(BothBrands, LocalizableKeysTest, ::testing::Values("Tarnix", "Quellon"),
                         [](const auto &info) { return std::string(info.param); });
