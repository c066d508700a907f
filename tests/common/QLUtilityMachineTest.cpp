/*
 * Checks lookups that depend on the machine and the brand: the computer name from
 * TX_COMPUTER_NAME, the port argument from a port file, the brand from TX_BRAND, the backup mode
 * and monitor preference files, and the process list. Files are found through QLLocalizedString
 * path texts, so each test writes to whichever file the texts name. useBrand reloads the current
 * context's texts after setting TX_BRAND, so that later lookups see the new brand, and TearDown
 * removes the computer name override.
 */
#include "common/account/BackupModeFile.h"
#include "common/context/ProgramContext.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "common/utility/QLUtility.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

class QLUtilityMachineTest : public SandboxFixture
{
protected:
    void TearDown() override
    {
        qunsetenv("TX_COMPUTER_NAME");
        SandboxFixture::TearDown();
    }

    static void useBrand(const char *brand)
    {
        qputenv("TX_BRAND", brand);
        ProgramContext::current().texts().reload();
    }
};

// Everything but letters and digits is dropped, non-ASCII letters such as "ü" included; a name of
// only punctuation and blanks gives empty text.
TEST_F(QLUtilityMachineTest, MachineNameKeepsOnlyLettersAndDigits)
{
    const struct
    {
        const char *computer;
        const char *name;
    } cases[] = {{"My Mac-Book (2)", "MyMacBook2"}, {"Büro-PC", "BüroPC"}, {"--- ()", ""}};
    for (const auto &test : cases) {
        qputenv("TX_COMPUTER_NAME", test.computer);
        EXPECT_EQ(QLUtility::machineName(), QString::fromUtf8(test.name)) << test.computer;
    }
}

// With no port file the argument is 443. A file whose trimmed text is one decimal number from 1 to
// 65535 replaces it. Zero, a value out of range, a negative value, empty text, an inner blank or
// extra words all fall back to 443, so nothing beyond the number reaches the argument.
TEST_F(QLUtilityMachineTest, PortArgumentComesFromAValidPortFileOnly)
{
    const QString portFile = QLLocalizedString("PortFilePath");
    EXPECT_EQ(QLUtility::portParam(), "--port=443");
    const struct
    {
        const char *text;
        const char *argument;
    } cases[] = {
        {"8443", "--port=8443"}, {" 8443\n", "--port=8443"}, {"1", "--port=1"},       {"65535", "--port=65535"},
        {"0", "--port=443"},     {"65536", "--port=443"},    {"84 43", "--port=443"}, {"8443 --debug", "--port=443"},
        {"-1", "--port=443"},    {"", "--port=443"},
    };
    for (const auto &test : cases) {
        writeText(portFile, test.text);
        EXPECT_EQ(QLUtility::portParam(), test.argument) << test.text;
    }
}

TEST_F(QLUtilityMachineTest, BrandAndApplicationNameFollowTheRunningBrand)
{
    useBrand("TarnixVidezud");
    EXPECT_EQ(QLUtility::applicationName(), "Tarnix Rizered");
    EXPECT_TRUE(QLUtility::isTarnixApplication());
    useBrand("QuellonVidezud");
    EXPECT_FALSE(QLUtility::isTarnixApplication());
}

// "%@" in the path text stands for the user name. Backup mode is on while the file is missing or
// reads "1", and off when it reads "0".
TEST_F(QLUtilityMachineTest, ModeIsBackupUnlessTheModeFileSaysOtherwise)
{
    const QString modeFile = QLLocalizedString("BackupModePath").replace("%@", "ann");
    EXPECT_TRUE(BackupModeFile::isAppInBackupMode("ann"));
    writeText(modeFile, "0");
    EXPECT_FALSE(BackupModeFile::isAppInBackupMode("ann"));
    writeText(modeFile, "1");
    EXPECT_TRUE(BackupModeFile::isAppInBackupMode("ann"));
}

// The hidden files key is looked up with its trailing blank, so the same name without the blank
// reads as unset. The exclude key reads "YES" as true and 0 as false, and both keys read false
// when there is no preference file.
TEST_F(QLUtilityMachineTest, MonitorPreferencesAreReadWithTheirExactKeys)
{
    EXPECT_FALSE(PreferenceFile::ShowHiddenFilesKey());
    EXPECT_FALSE(PreferenceFile::EnableExcludeHiddenFiles());
    const QString preferences = QLLocalizedString("MonitorPreferencePath");
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    ASSERT_TRUE(PropertyList::write(preferences,
                                    QVariantMap{{"ShowHiddenFilesKey ", true}, {"enableExcludeHiddenFilesKey", 0}}));
    EXPECT_TRUE(PreferenceFile::ShowHiddenFilesKey());
    EXPECT_FALSE(PreferenceFile::EnableExcludeHiddenFiles());
    // Without its trailing blank the key is another one.
    ASSERT_TRUE(PropertyList::write(preferences,
                                    QVariantMap{{"ShowHiddenFilesKey", true}, {"enableExcludeHiddenFilesKey", "YES"}}));
    EXPECT_FALSE(PreferenceFile::ShowHiddenFilesKey());
    EXPECT_TRUE(PreferenceFile::EnableExcludeHiddenFiles());
}

// The process list holds this test program under the last segment of its path. infoForPID gives
// that name under CFBundleName together with the pid, and an empty map for pid -1.
TEST_F(QLUtilityMachineTest, ProcessListNamesTheRunningPrograms)
{
    const QString ownName = QCoreApplication::applicationFilePath().section('/', -1);
    EXPECT_TRUE(QLUtility::getBSDProcessList().contains(ownName));
    const QVariantMap info = QLUtility::infoForPID(::getpid());
    EXPECT_EQ(info.value("CFBundleName").toString(), ownName);
    EXPECT_EQ(info.value("pid").toLongLong(), ::getpid());
    EXPECT_TRUE(QLUtility::infoForPID(-1).isEmpty());
    EXPECT_FALSE(QLUtility::MacOSVersion().isEmpty());
}
