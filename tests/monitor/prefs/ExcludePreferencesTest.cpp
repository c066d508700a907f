/*
 * Exercises the monitor's exclusion and general preference panes against the shared preference
 * file inside a sandbox. ExcludePreferences keeps rows of default, user-chosen and partial-name
 * exclusions for the user "demo", saves them into PreferenceFile and posts distributed
 * notifications through `center`, which a second center, `listener`, collects into `posted`.
 * GeneralPreferences saves the general boxes, this computer's folder name in the multiple-computer
 * file and the backup-volume rows. The tests check that loading writes nothing, that a save keeps
 * keys written by the client (even from another thread meanwhile), and that a damaged file stays
 * byte-for-byte as it was while each attempted save reports why through saveFailed.
 */
#include "monitor/prefs/ExcludePreferences.h"
#include "common/account/MultipleComputerFile.h"
#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "common/preferences/PreferenceKeys.h"
#include "monitor/prefs/GeneralPreferences.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/filtering/ExclusionFilter.h"
#include "support/SandboxFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

namespace Keys = MonitorExclusionPreferences;

// One notification as the listener received it, kept in arrival order so tests can check both
// which form was posted and its payload.
struct Posted
{
    QString name;
    QString object;
    QVariantMap userInfo;
};

class ExcludePreferencesTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // Connected before any test step, so no notification the pane posts during the test can
        // arrive before the listener is in place.
        QObject::connect(
            &listener, &DistributedNotificationCenter::notificationReceived,
            [this](const QString &name, const QString &object, const QVariantMap &userInfo) {
                // Test programs running beside this one share the session bus.
                const bool ours =
                    QJsonDocument(QJsonObject::fromVariantMap(userInfo)).toJson().contains(root().toUtf8());
                // A notice counts only if its payload contains the sandbox root, so every path the
                // tests expect to see posted must lie under the sandbox; of those, only the
                // exclusion and backup-volume names that the panes post are kept.
                if (ours && (name == DistributedNotificationNames::kExclusionFromMonitor ||
                             name == DistributedNotificationNames::kTimeMachineFromMonitor))
                    posted.push_back({name, object, userInfo});
            });
        // The user name is set before any load because a pane without one writes nothing, as the
        // partial-row test shows with a second, unnamed pane.
        exclude.setUserName("demo");
    }

    // Lets the session bus deliver what was posted.
    void settle()
    {
        // There is no reply to wait for, so settling pumps the event loop for a fixed 150 ms in
        // slices of at most 20 ms.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Rereads demo's dictionary from the file on each call, so the tests see what was saved rather
    // than what the pane holds in memory.
    QVariantMap user() { return PreferenceFile::user("demo").entries(); }

    // `center` is the one the panes post through and `listener` the one that receives; declared
    // before `exclude`, it is built before the pane that takes it.
    DistributedNotificationCenter center;
    DistributedNotificationCenter listener;
    ExcludePreferences exclude{center, LocalVolumeLayout::current()};
    std::vector<Posted> posted;
};

TEST_F(ExcludePreferencesTest, LoadingWritesNothingAndTheFirstChangeSeedsANewUser)
{
    // Keys the client wrote into the same user dictionary before the monitor ran.
    PreferenceFile::updateUser("demo", [](UserPreferences &user) {
        // These keys stand for what the client wrote into the same user dictionary; all three must
        // survive the pane's first save.
        user.setPromptRestoreDestinationPanel(true);
        user.setEntry("ArchiveCleanupDays", 30);
        user.setUserSpecifiedExclusion(QVariantMap{{"/home/me/Cache", 1}});
    });
    // Byte snapshot of the whole file, compared after loading to prove the load wrote nothing at
    // all.
    const QByteArray beforeLoad = readText(PreferenceFile::path());
    exclude.loadExcludeSet();
    EXPECT_EQ(readText(PreferenceFile::path()), beforeLoad) << "loading writes nothing";
    // The user has no stored default set yet, so the rows are the 26 defaults plus the one
    // user-specified entry written above: 27 rows.
    EXPECT_EQ(exclude.rows().size(), size_t(ExcludePreferences::defaultExcludeFiles().size() + 1))
        << "a new user is shown the defaults";
    // Adding and naming a partial row is the first change, and it is this save that seeds the new
    // user's default and partial sets.
    const int partial = exclude.addPartialPathToExclusionList();
    exclude.setPartialName(partial, "*.part");

    const QStringList defaults = ExcludePreferences::defaultExcludeFiles();
    EXPECT_EQ(defaults.size(), 26) << "the 23 places and Linux's /proc, /sys and /run";
    const QVariantMap stored = user();
    // The seeded default set holds every default path once, each stored with the value 1
    // (checked), as "/usr" shows.
    EXPECT_EQ(stored.value(PreferenceKeys::kDefaultExclusion).toMap().size(), defaults.size());
    EXPECT_EQ(stored.value(PreferenceKeys::kDefaultExclusion).toMap().value("/usr").toInt(), 1);
    // The partial set holds the built-in partial entry plus the row just named.
    EXPECT_EQ(stored.value(PreferenceKeys::kPartialFileExclusion).toMap(),
              (QVariantMap{{"/TarnixVidezud", 1}, {"*.part", 1}}));
    EXPECT_EQ(stored.value(PreferenceKeys::kUserSpecifiedExclusion).toMap(), (QVariantMap{{"/home/me/Cache", 1}}));
    EXPECT_TRUE(stored.value(PreferenceKeys::kPromptRestoreDestinationPanel).toBool());
    EXPECT_EQ(stored.value("ArchiveCleanupDays").toInt(), 30);
    // The exclude-hidden flag is read from the file's top-level entries, not from demo's
    // dictionary, and the seeding save sets it on.
    EXPECT_TRUE(PreferenceFile::readOrEmpty().entries().value(PreferenceKeys::kEnableExcludeHiddenFilesKey).toBool());
    EXPECT_EQ(exclude.rows().size(), size_t(defaults.size() + 1));

    // Default rows can be neither removed nor unchecked.
    const auto usr = std::find_if(exclude.rows().begin(), exclude.rows().end(),
                                  [](const SourceListNode &row) { return row.name == "/usr"; });
    // Row index found by iterator distance, since the rows are not sorted by name.
    const int usrRow = int(usr - exclude.rows().begin());
    EXPECT_FALSE(exclude.canRemove(usrRow));
    // Both the uncheck and the removal are refused for a default row, so its state stays 1 after
    // them.
    exclude.toggleCheckBoxState(usrRow);
    exclude.removeFilesFromExclusionList(usrRow);
    EXPECT_EQ(exclude.rows()[size_t(usrRow)].state, 1);
    // Partial row 0 is the built-in entry, which cannot be removed.
    EXPECT_FALSE(exclude.canRemovePartial(0)) << "the partial default stays";
}

TEST_F(ExcludePreferencesTest, UserRowsPostBothFormsAndALetterCaseTwinReChecksTheRow)
{
    exclude.loadExcludeSet();
    // The folder is created so the added path exists as a directory; the row then records isAFile
    // as false.
    QDir().mkpath(home() + "/Work");
    exclude.addFilesToExclusionList({home() + "/Work"});
    // Rows are keyed by the stored form: the disk path is turned into a tree path and then into
    // the form written to the file.
    const QString stored =
        LocalVolumeLayout::current().storedForm(LocalVolumeLayout::current().treePathOfDiskPath(home() + "/Work"));
    // Linear search by name, giving -1 when no row has it, which the client-removal check relies
    // on.
    const auto rowOf = [this](const QString &name) {
        for (size_t i = 0; i < exclude.rows().size(); ++i)
            if (exclude.rows()[i].name == name)
                return int(i);
        return -1;
    };
    const int row = rowOf(stored);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(exclude.rows()[size_t(row)].isAFile);

    // Unchecking a user row sets its state to 0 and posts a removal for it.
    exclude.toggleCheckBoxState(row);
    EXPECT_EQ(exclude.rows()[size_t(row)].state, 0);
    const size_t count = exclude.rows().size();
    // The new path differs only in letter case, so no row is added; the existing row is checked
    // again instead.
    exclude.addFilesToExclusionList({home() + "/WORK"});
    EXPECT_EQ(exclude.rows().size(), count) << "a letter-case twin is the same row";
    EXPECT_EQ(exclude.rows()[size_t(rowOf(stored))].state, 1);
    settle();
    // Three posts are expected: the add, the removal from unchecking, and one more from checking
    // the row again; only the first two are inspected.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].object, "add");
    EXPECT_EQ(posted[0].userInfo.value("add").toStringList(), QStringList{stored});
    EXPECT_EQ(posted[1].object, "Remove");
    // The pane's removal form carries one string under "Remove", while the client's form below
    // uses "remove".
    EXPECT_EQ(posted[1].userInfo, (QVariantMap{{"Remove", stored}}));
    EXPECT_EQ(user().value(PreferenceKeys::kUserSpecifiedExclusion).toMap().value(stored).toInt(), 1);

    // The client's notifications change the list and post nothing back.
    posted.clear();
    // Notices from the client are applied to the rows and saved, but posting back would echo them,
    // so `posted` must stay empty.
    exclude.addRemoveFileToExclude({{"add", "/home/other"}});
    EXPECT_EQ(exclude.rows().back().name, "/home/other") << "added at the end, unsorted";
    exclude.addRemoveFileToExclude({{"remove", stored}});
    EXPECT_EQ(rowOf(stored), -1);
    settle();
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(user().value(PreferenceKeys::kUserSpecifiedExclusion).toMap().contains(stored));
}

TEST_F(ExcludePreferencesTest, PartialNewItemBlocksAnotherUntilNamedAndTheFilterReadsTheResult)
{
    exclude.loadExcludeSet();
    const int row = exclude.addPartialPathToExclusionList();
    // Row 0 is the built-in partial entry, so the first new row lands at index 1.
    ASSERT_EQ(row, 1);
    // While an unnamed "New Item" row exists, a second add is refused and returns -1.
    EXPECT_FALSE(exclude.canAddPartial());
    EXPECT_EQ(exclude.addPartialPathToExclusionList(), -1);
    // A name of only spaces counts as blank, so the row keeps its placeholder name and still
    // blocks another add.
    exclude.setPartialName(row, "   ");
    EXPECT_EQ(exclude.partialRows()[1].name, "New Item") << "a blank name is refused";
    exclude.setPartialName(row, "*.tmp");
    EXPECT_TRUE(exclude.canAddPartial());

    // ExclusionFilter::read reads the same file the pane saved, so the named row, the seeded
    // defaults and the hidden-file flag all show there.
    const ExclusionFilter::Settings settings = ExclusionFilter::read("demo");
    EXPECT_EQ(settings.partial.value("*.tmp").toInt(), 1);
    EXPECT_EQ(settings.defaults.value("/proc").toInt(), 1);
    EXPECT_TRUE(settings.excludeHidden);

    // A pane with no user name must not create an entry under an empty key while loading.
    ExcludePreferences nobody(center, LocalVolumeLayout::current());
    nobody.loadExcludeSet();
    EXPECT_FALSE(PreferenceFile::readOrEmpty().entries().contains(QString())) << "no user name: nothing is written";
}

TEST(GeneralPreferencesRules, FolderNameFromTheComputersName)
{
    // Each case traces the folder rule: spaces, the typographic apostrophe, hyphens and a
    // parenthesised part such as "(2)" are dropped, while letters with diacritics, underscores,
    // dots and digits outside parentheses stay; a name of only symbols gives an empty folder.
    const struct
    {
        QString computer;
        QString folder;
    } cases[] = {
        {QStringLiteral("Jane\u2019s MacBook Pro (2)"), "JanesMacBookPro"},
        {"-Studio-", "Studio"},
        {"Office Mac (2)", "OfficeMac"},
        {"(&)", ""},
        {"$%^", ""},
        {"büro_1.local", "büro_1.local"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeneralPreferences::getRemoteFolderName(c.computer), c.folder) << c.computer.toStdString();
}

TEST_F(ExcludePreferencesTest, GeneralSavesForEveryAccountAndTellsTheClientBeforeSaving)
{
    QStringList sent;
    // The callback reads demo's stored restore prompt at the moment it is called; "8:1:0" means
    // message type 8 with payload "1" arrived while the file still held false, so the message goes
    // before the save.
    GeneralPreferences general(center, [&sent](const QString &payload, IPCMessageType type) {
        sent << QStringLiteral("%1:%2:%3")
                    .arg(int(type))
                    .arg(payload)
                    .arg(PreferenceFile::user("demo")
                             .entries()
                             .value(PreferenceKeys::kPromptRestoreDestinationPanel)
                             .toBool());
    });
    PreferenceFile::updateUser("demo", [](UserPreferences &user) { user.setEntry("ArchiveCleanupDays", 7); });
    // The second argument is false here and true in the storage-server test below, which also
    // stores a folder name.
    general.setUser("demo", false);
    const QByteArray beforeLoad = readText(PreferenceFile::path());
    general.loadPrefrences();
    // With no show-hidden key in the file, the box reads as shown.
    EXPECT_TRUE(general.showHiddenFiles()) << "no key: shown";
    EXPECT_EQ(readText(PreferenceFile::path()), beforeLoad) << "loading writes nothing";

    general.selectRestoreDestinationPath(true);
    EXPECT_EQ(sent, QStringList{"8:1:0"}) << "the message goes before the file changes";
    // The save after the prompt change writes only that box, so the untouched show-hidden key
    // stays absent.
    EXPECT_FALSE(PreferenceFile::readOrEmpty().entries().contains(PreferenceKeys::kShowHiddenFilesKey))
        << "a box the user did not change is not written";
    // A second change saves again; the prompt set before and the client's ArchiveCleanupDays are
    // both still there.
    general.setEnableVersion(true);
    const QVariantMap stored = PreferenceFile::user("demo").entries();
    EXPECT_TRUE(stored.value(PreferenceKeys::kPromptRestoreDestinationPanel).toBool())
        << "saved for an account of any kind";
    EXPECT_TRUE(stored.value(PreferenceKeys::kEnableVersion).toBool());
    EXPECT_EQ(stored.value("ArchiveCleanupDays").toInt(), 7);
}

// The client changes the restore prompt while the pane is open: the pane's saves (a box
// changed, the window closed) write only the boxes the user changed there.
TEST_F(ExcludePreferencesTest, TheGeneralPanesSaveKeepsTheClientsChangeMadeJustBefore)
{
    GeneralPreferences general(center, {});
    general.setUser("demo", false);
    general.loadPrefrences();
    ASSERT_FALSE(general.promptRestoreDestination());
    // The client changes the prompt after the pane loaded, so the pane's copy of that box is
    // stale.
    PreferenceFile::updateUser("demo", [](UserPreferences &user) { user.setPromptRestoreDestinationPanel(true); });
    general.setEnableVersion(true);
    general.setShowHiddenFiles(false);
    // The pane changed two boxes and closes; its save writes only those two, which is why the
    // client's prompt is kept.
    ASSERT_TRUE(general.savePreferences()) << "the window closes";
    const UserPreferences stored = PreferenceFile::user("demo");
    EXPECT_TRUE(stored.promptRestoreDestinationPanel()) << "the client's change is kept";
    EXPECT_TRUE(stored.enableVersion());
    // The show-hidden value lives at the file's top level and reads back as an explicit false.
    EXPECT_EQ(PreferenceFile::readOrEmpty().showHiddenFiles(), std::optional<bool>(false));
}

TEST_F(ExcludePreferencesTest, ADamagedFileIsLeftAsItIsAndEverySaveSaysWhy)
{
    // A plist cut off mid-dictionary, which cannot be parsed.
    const QByteArray torn = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>demo</key>";
    writeText(PreferenceFile::path(), torn);
    GeneralPreferences general(center, {});
    QStringList reasons;
    // Both panes' failure reasons go into one list, so its size counts the refused saves of both.
    QObject::connect(&general, &GeneralPreferences::saveFailed, [&reasons](const QString &why) { reasons << why; });
    QObject::connect(&exclude, &ExcludePreferences::saveFailed, [&reasons](const QString &why) { reasons << why; });
    general.setUser("demo", false);
    general.loadPrefrences();
    exclude.loadExcludeSet();
    general.setEnableVersion(true);
    exclude.setExcludeHidden(false);
    EXPECT_EQ(readText(PreferenceFile::path()), torn);
    // One reason per attempted change; the two loads before them add none.
    ASSERT_EQ(reasons.size(), 2) << reasons.join('\n').toStdString();  // loading writes nothing
    for (const QString &reason : reasons)
        EXPECT_TRUE(reason.contains("damaged")) << reason.toStdString();
}

// A storage-server account's pane keeps this computer's folder in the multiple-computer file,
// which the client and the daemon read: the first load stores it, a later load writes
// nothing, another user's entry stays, and a damaged file is left as it is: the load tells why
// without writing, and a change is refused with the reason.
TEST_F(ExcludePreferencesTest, TheComputerFolderIsStoredOnceAndADamagedStateFileIsLeftAsItIs)
{
    const QString file = MultipleComputerFile::path();
    // Another user's entry is stored first so the test can check it outlives demo's writes.
    ASSERT_TRUE(MultipleComputerFile::storeFolderName("bob", "Bobs"));
    GeneralPreferences general(center, {});
    QStringList reasons;
    QObject::connect(&general, &GeneralPreferences::saveFailed, [&reasons](const QString &why) { reasons << why; });
    general.setUser("demo", true);
    general.loadPrefrences();
    // The first load of a storage-server account stores a folder name derived from this computer's
    // name.
    ASSERT_FALSE(general.folderName().isEmpty());
    EXPECT_EQ(MultipleComputerFile::enabledFolderName(MultipleComputerFile::entryOf("demo").value()),
              general.folderName());
    const QByteArray stored = readText(file);
    general.loadPrefrences();
    EXPECT_EQ(readText(file), stored) << "loading what is stored writes nothing";
    // Another writer changes demo's folder after the load; closing the pane must not overwrite it
    // with the name the pane loaded.
    ASSERT_TRUE(MultipleComputerFile::storeFolderName("demo", "Elsewhere")) << "another writer's choice";
    ASSERT_TRUE(general.savePreferences()) << "the window closes";
    EXPECT_EQ(MultipleComputerFile::chosenFolderName(MultipleComputerFile::entryOf("demo").value()), "Elsewhere")
        << "closing the pane writes back no name the user did not type";
    // A name the user picks is cleaned by the same rule as the computer name: "Studio 2" becomes
    // "Studio2".
    general.multipleMacOptionsBtnSelected("Studio 2");
    EXPECT_EQ(MultipleComputerFile::chosenFolderName(MultipleComputerFile::entryOf("demo").value()), "Studio2");
    EXPECT_EQ(MultipleComputerFile::chosenFolderName(MultipleComputerFile::entryOf("bob").value()), "Bobs");
    EXPECT_TRUE(reasons.isEmpty()) << reasons.join('\n').toStdString();

    const QByteArray torn = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>demo</key>";
    writeText(file, torn);
    GeneralPreferences other(center, {});
    QObject::connect(&other, &GeneralPreferences::saveFailed, [&reasons](const QString &why) { reasons << why; });
    other.setUser("demo", true);
    // Loading over the damaged file records the reason in folderSettingDamage without attempting a
    // write, so no saveFailed fires.
    other.loadPrefrences();
    EXPECT_TRUE(other.folderSettingDamage().contains("damaged")) << other.folderSettingDamage().toStdString();
    EXPECT_TRUE(reasons.isEmpty()) << "loading tries no write";
    EXPECT_TRUE(other.savePreferences()) << "closing the pane over it changes nothing";
    EXPECT_TRUE(reasons.isEmpty()) << "closing tries no write";
    // Only this explicit choice tries to write; it is refused, the file stays as it was, and
    // exactly one reason is reported.
    other.multipleMacOptionsBtnSelected("Office");
    EXPECT_EQ(readText(file), torn);
    ASSERT_EQ(reasons.size(), 1) << reasons.join('\n').toStdString();
    for (const QString &reason : reasons)
        EXPECT_TRUE(reason.contains("damaged")) << reason.toStdString();
}

TEST_F(ExcludePreferencesTest, TimeMachineRowsFollowTheDrivesAndTellTheClient)
{
    // A volume counts as a backup volume when it holds a Backups.backupdb folder; two are made so
    // both row titles can be checked.
    QDir().mkpath(volumes() + "/Archive/Backups.backupdb");
    QDir().mkpath(volumes() + "/Spare/Backups.backupdb");
    GeneralPreferences general(center, {});
    general.setUser("demo", false);
    general.loadPrefrences();
    ASSERT_EQ(general.timeMachineVolumes().size(), 2u);
    // The first row's title has no volume name; the second adds " - Spare".
    EXPECT_EQ(general.timeMachineRowTitle(0), "Time Machine backup");
    EXPECT_EQ(general.timeMachineRowTitle(1), "Time Machine backup - Spare");
    const QString archive = general.timeMachineVolumes()[0].Path;

    // Checking then unchecking row 0 posts an add and then a removal carrying that volume's path.
    general.toggleCheckBoxSate(0);
    general.toggleCheckBoxSate(0);
    settle();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].object, "add");
    EXPECT_EQ(posted[1].userInfo, (QVariantMap{{"Remove", archive}}));
    general.toggleCheckBoxSate(1);
    // A fresh pane reloads the rows from the file, so it shows only what was saved: row 0
    // unchecked, row 1 checked.
    GeneralPreferences reloaded(center, {});
    reloaded.setUser("demo", false);
    reloaded.loadTimeMachineBackupSet();
    EXPECT_FALSE(reloaded.timeMachineVolumes()[0].checkState);
    EXPECT_TRUE(reloaded.timeMachineVolumes()[1].checkState) << "the list of the current mode holds the checked row";

    // A drive attached while the window is open adds its row.
    QDir().mkpath(volumes() + "/Third/Backups.backupdb");
    // The reloaded pane notices the new volume by itself; the loop pumps events for up to 5 s
    // until a third row appears.
    QElapsedTimer timer;
    timer.start();
    while (reloaded.timeMachineVolumes().size() < 3 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(reloaded.timeMachineVolumes().size(), 3u);
}

// The client writes its exclusions itself while the monitor does not answer; the pane,
// opened and changed meanwhile, must not write any of them away.
TEST_F(ExcludePreferencesTest, ThePaneReloadedAndChangedWhileTheClientWritesKeepsEveryExclusion)
{
    // The client thread writes 300 exclusions, one per round, while the main thread reloads the
    // pane and adds, checks and removes a partial row in each of its 300 rounds.
    constexpr int kRounds = 300;
    std::atomic<int> refused = 0;
    std::thread client([&refused] {
        for (int i = 0; i < kRounds; ++i)
            if (!Keys::writeFilePathToExcludePreferences("demo", QStringLiteral("/client/%1").arg(i), true))
                ++refused;
    });
    for (int i = 0; i < kRounds; ++i) {
        exclude.loadExcludeSet();
        exclude.togglePartialState(exclude.addPartialPathToExclusionList());
        exclude.removePartialPathFromExclusionList(int(exclude.partialRows().size()) - 1);
    }
    client.join();
    // No client write may be refused because the pane was writing at the same time.
    EXPECT_EQ(refused, 0);
    const QVariantMap own = user().value(PreferenceKeys::kUserSpecifiedExclusion).toMap();
    int kept = 0;
    for (int i = 0; i < kRounds; ++i)
        kept += own.value(QStringLiteral("/client/%1").arg(i)).toInt();
    // All 300 client paths must be present with value 1, so no pane save may replace the user's
    // exclusions with an older loaded copy.
    EXPECT_EQ(kept, kRounds);
    // Each round removes the row it added, leaving only the built-in partial entry.
    EXPECT_EQ(user().value(PreferenceKeys::kPartialFileExclusion).toMap(), (QVariantMap{{"/TarnixVidezud", 1}}))
        << "each round's new row was removed again";
}

}  // namespace
