#include "SharedFileKeys.h"
#include "SourceTexts.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace {

SharedFileKeys::Tree treeOf(const QMap<QString, QString> &sources)
{
    return SharedFileKeys::treeOf(sources, SharedFileKeys::kTreeDefinitions);
}

// The path templates of the text table (those that start at a root such as ${DATA}), of both brands, by key.
QMultiMap<QString, QString> pathTemplatesOfTheTextTable()
{
    QMultiMap<QString, QString> templates;
    for (const QString &brand : {QStringLiteral("Tarnix"), QStringLiteral("Quellon")}) {
        const QVariantMap table =
            PropertyList::readDictionary(QStringLiteral(TX_RESOURCE_TREE "/%1/Localizable.plist").arg(brand));
        for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
            if (entry.value().toString().startsWith(QLatin1String("${")))
                templates.insert(entry.key(), entry.value().toString());
        }
    }
    return templates;
}

// The file name each template ends in, where it is one name and not a pattern ("%@.plist").
SharedFileKeys::FileNames fileNamesOf(const QMultiMap<QString, QString> &templates)
{
    SharedFileKeys::FileNames names;
    for (auto entry = templates.cbegin(); entry != templates.cend(); ++entry) {
        const QString name = entry.value().section(u'/', -1);
        if (!name.isEmpty() && !name.contains(u'%') && !name.contains(u'$') && !names[entry.key()].contains(name))
            names[entry.key()].append(name);
    }
    return names;
}

// A small table: a file with an owner and names of its own, a file with no owner yet.
const QList<SharedFile> kDeclared{
    {"BackupModePath",
     "common/account/BackupModeFile",
     {"client/Sidebar", "tools/screenshots/ModeShots"},
     {"monitor/Prefs"},
     "none",
     "none",
     {},
     {"tools/screenshots/ModeShots"}},
    {"SchedulerStatus", "common/scheduler/SchedulerPauseFiles", {}, {}, "none", "none", {"pause.txt"}},
    {"BackupsetPath", {}, {"client/BackupPage"}, {"monitor/Record"}, "none", "empty"},
};

TEST(SharedFileKeys, CheckerFindsADeclaredFileOpenedOutsideItsDeclarationHoweverItIsWritten)
{
    const QMap<QString, QString> sources{
        // The owner, its header, the constant's definition and the enumeration are the key's homes.
        {"common/account/BackupModeFile.cpp", R"(UserFiles::path(FileKeys::kBackupModePath, user);)"},
        {"common/account/BackupModeFile.h", R"(QString path(const QString &userName);)"},
        {"common/texts/FileKeys.h", R"(inline const QString kBackupModePath = QStringLiteral("BackupModePath");)"},
        {"common/files/ApplicationFile.h", R"(enum class ApplicationFile { BackupModePath = 3 };)"},
        {"common/files/SharedFileTable.cpp", R"({"BackupModePath", "common/account/BackupModeFile"})"},
        // Through its constant, inside a ternary, through the enumeration by name and by number, split in two,
        // joined with +.
        {"tools/daemon/Mode.cpp", R"(QLLocalizedString(FileKeys::kBackupModePath);)"},
        {"monitor/Pause.cpp", R"(UserFiles::path(ruvo ? QStringLiteral("pause.txt") : other, u);)"},
        {"engine/Rename.cpp", R"(files.pathForApplicationFile(ApplicationFile::BackupModePath);)"},
        {"client/Number.cpp", R"(files.pathForApplicationFile(3); files.pathForApplicationFile(ApplicationFile(3));)"},
        {"session/Launch.cpp", R"(UserFiles::path("BackupMode" /* the mode */ "Path", user);)"},
        {"index/Naming.cpp", R"(const QString key = QStringLiteral("BackupMo") + u"dePath"_s;)"},
        // A file with no owner yet, opened by a module its declaration does not name.
        {"client/BackupPage.cpp", R"(files.pathForApplicationFile(ApplicationFile::BackupsetPath);)"},
        {"monitor/Record.cpp", R"(UserFiles::path(QStringLiteral("BackupsetPath"), user);)"},
        {"monitor/Schedule.cpp", R"(QLLocalizedString(u"BackupsetPath"_s);)"},
        // Not a door: a comment, another key, another constant, pieces that are not one literal.
        {"client/Sidebar.cpp", R"(// writes "BackupModePath" through BackupModeFile
BackupModeFile::write(user, mode);)"},
        {"desktop/Other.cpp",
         R"(QLLocalizedString("BackupModePathOld"); kBackupModePathOld = 1; f("BackupMode", "Path"); c = '"';)"},
    };
    const QMap<QString, QStringList> expected{
        {"BackupModePath",
         {"client/Number.cpp", "engine/Rename.cpp", "index/Naming.cpp", "session/Launch.cpp", "tools/daemon/Mode.cpp"}},
        {"BackupsetPath", {"monitor/Schedule.cpp"}},
        {"pause.txt", {"monitor/Pause.cpp"}},
    };
    EXPECT_EQ(SharedFileKeys::openedOutsideDeclarations(treeOf(sources), kDeclared), expected);
}

TEST(SharedFileKeys, CheckerFindsADeclaredFileNamedByItsPath)
{
    const SharedFileKeys::FileNames names{{"BackupModePath", {"BackupMode.txt"}},
                                          {"BackupsetPath", {"BackupSet.plist"}}};
    const QMap<QString, QString> sources{
        {"common/account/BackupModeFile.cpp", R"(QFile(home + "/.tarnix/BackupMode.txt");)"},
        {"monitor/Record.cpp", R"(PropertyList::read(QDir::homePath() + "/Data/ann/BackupSet.plist");)"},
        // A literal path outside the declaration, alone or at the end of a path.
        {"engine/Mode.cpp", R"(TextFile::read(QDir::homePath() + u"/.tarnix/BackupMode.txt"_s);)"},
        {"monitor/Schedule.cpp", R"(const QString set = "BackupSet.plist";)"},
        // Not the file: a longer name, a name inside a path.
        {"desktop/Other.cpp", R"(f("OldBackupSet.plist"); g("/BackupSet.plist.d/x");)"},
    };
    const QMap<QString, QStringList> expected{{"BackupMode.txt", {"engine/Mode.cpp"}},
                                              {"BackupSet.plist", {"monitor/Schedule.cpp"}}};
    EXPECT_EQ(SharedFileKeys::openedOutsideDeclarations(treeOf(sources), kDeclared, names), expected);
}

TEST(SharedFileKeys, CheckerFindsAFileThatTwoModulesOpenWithoutADeclaration)
{
    const QMap<QString, QString> sources{
        // Two modules open the proxy file; one class in three sources opens the trace file.
        {"desktop/Report.cpp",
         R"(ProxySettingFile::read(files.pathForApplicationFile(ApplicationFile::ProxySetting));)"},
        {"session/Upload.cpp", R"(ProxyController(QLLocalizedString(u"Proxy" "Setting"_s));)"},
        {"client/main/TXMainController.h", R"(class TXMainController;)"},
        {"client/main/TXMainController.cpp", R"(LogFile::append(QLLocalizedString(FileKeys::kTraceFile));)"},
        {"client/main/TXMainControllerLogin.cpp", R"(LogFile::append(QLLocalizedString("TracePath"));)"},
        {"common/texts/FileKeys.h", R"(inline const QString kTraceFile = QStringLiteral("TracePath");)"},
        // A declared file, a folder, a key that is no file.
        {"client/Sidebar.cpp", R"(QLLocalizedString("BackupsetPath") + QLLocalizedString("UserFolder");)"},
        {"monitor/Record.cpp", R"(QLLocalizedString("BackupsetPath") + QLLocalizedString("UserFolder");)"},
        {"monitor/Status.cpp", R"(QLLocalizedString("Status"); QLLocalizedString("Status");)"},
        {"client/Status.cpp", R"(QLLocalizedString("Status");)"},
        // One module linked into two programs (reached through includes from each main.cpp); one
        // reached by one program and by the picture tool, which runs in a sandbox of its own.
        {"common/login/Keys.h", R"(namespace Keys { QString key(); })"},
        {"common/login/Keys.cpp", R"(#include "common/login/Keys.h"
            TextFile::read(QLLocalizedString("EncKeyPath"));)"},
        {"common/login/Login.h", R"(#include "common/login/Keys.h")"},
        {"client/main.cpp", R"(#include "common/login/Login.h"
            int main() {})"},
        {"tools/daemon/main.cpp", R"(#include "daemon/Job.h")"},
        {"tools/daemon/Job.h", R"(#include "common/login/Keys.h")"},
        {"monitor/Menu.cpp", R"(PropertyList::read(QLLocalizedString("MenuState"));)"},
        {"monitor/main.cpp", R"(#include "monitor/Menu.h")"},
        {"monitor/Menu.h", R"(class Menu;)"},
        {"tools/screenshots/main.cpp", R"(#include "monitor/Menu.h")"},
    };
    const QMap<QString, QStringList> expected{{"ProxySetting", {"desktop/Report", "session/Upload"}},
                                              {"EncKeyPath", {"common/login/Keys"}}};
    EXPECT_EQ(SharedFileKeys::undeclaredSharedFiles(
                  treeOf(sources),
                  {"ProxySetting", "TracePath", "BackupsetPath", "UserFolder", "EncKeyPath", "MenuState"}, kDeclared,
                  {"UserFolder"}),
              expected);
    const QMap<QString, QSet<QString>> programs = SharedFileKeys::programsReaching(treeOf(sources));
    EXPECT_EQ(programs.value("common/login/Keys"), (QSet<QString>{"client", "tools/daemon"}));
    EXPECT_EQ(programs.value("monitor/Menu"), QSet<QString>{"monitor"});
    EXPECT_TRUE(programs.value("desktop/Report").isEmpty()) << "no program includes it";
}

TEST(SharedFileKeys, CheckerFindsAnOwnersPathOpenedByARuleOfAnotherModule)
{
    const QMap<QString, QString> sources{
        {"common/account/BackupModeFile.h", R"(namespace BackupModeFile { QString path(const QString &user); })"},
        {"common/account/BackupModeFile.cpp", R"(QFile file(BackupModeFile::path(user)); file.open();)"},
        // The owner's path opened directly, through a variable, through an existence check.
        {"client/Mode.cpp", R"(QFile file(BackupModeFile::path(user));)"},
        {"monitor/Mode.cpp", R"(const QString mode = BackupModeFile::path(user);
            const auto text = TextFile::read(mode);)"},
        {"engine/Mode.cpp", R"(if (QFileInfo::exists(BackupModeFile::path(user))) return;)"},
        // A path chosen by a condition into a variable, as either answer.
        {"client/Chosen.cpp", R"(const QString p = mine ? BackupModeFile::path(u) : QString(); QFile f(p);)"},
        {"monitor/Chosen.cpp", R"(const QString p = other ? QString() : BackupModeFile::path(u); QFile f(p);)"},
        // By POSIX open, by a removal, by a helper of the source that opens what it is given.
        {"index/Mode.cpp", R"(const QByteArray name = BackupModeFile::path(u).toLocal8Bit();
            const int fd = ::open(name.constData(), O_RDONLY);)"},
        {"uninstaller/Mode.cpp", R"(const QString mode = BackupModeFile::path(u); QDir().remove(mode);)"},
        {"desktop/Mode.cpp", R"(QStringList readLines(const QString &path) { QFile f(path); return lines(f); }
            QStringList modeLines() { return readLines(BackupModeFile::path(user)); })"},
        // Given to a file object later, to a named lambda that opens it, to a helper that hands it to
        // another helper that opens it.
        {"session/Later.cpp", R"(QFile file; file.setFileName(BackupModeFile::path(user)); file.open();)"},
        {"monitor/Lambda.cpp", R"(const auto bytesOf = [](const QString &path) { QFile f(path); return f.readAll(); };
            const QByteArray mode = bytesOf(BackupModeFile::path(user));)"},
        {"engine/Relay.cpp", R"(QByteArray bytesOf(const QString &path) { QFile f(path); return f.readAll(); }
            QByteArray modeBytes(const QString &path) { return bytesOf(path); }
            void load() { modeBytes(BackupModeFile::path(user)); })"},
        // Handed back to the owner, or kept to hand on later, the path is no door.
        {"session/Mode.cpp", R"(const QString mode = BackupModeFile::path(u); BackupModeFile::read(mode);
            QFile other(otherPath);)"},
        {"tools/daemon/Paths.cpp", R"(return Paths{BackupModeFile::path(user), QLLocalizedString(kOther)};)"},
        // A helper's definition whose body names the path is no call of the helper with it; the
        // file's key handed to a removal plan is a call of the owner, no path.
        {"session/Defines.cpp", R"(QString folderOf(const QString &p) { return QFileInfo(p).path(); }
            Args vector(const QString &list) const { const Proxy proxy(BackupModeFile::path(u)); return folderOf(list); })"},
        {"uninstaller/Plan.cpp",
         R"(Steps &remove(const QStringList &keys) { QFile::remove(pathOf(keys)); return *this; }
            void plan() { steps.remove({BackupModeFile::kPathKey}); })"},
        // The picture tool declared to write damaged bytes into it; another tool, undeclared.
        {"tools/screenshots/ModeShots.cpp", R"(QFile file(BackupModeFile::path(user)); file.resize(3);)"},
        {"tools/screenshots/OtherShots.cpp", R"(QFile file(BackupModeFile::path(user)); file.resize(3);)"},
    };
    const QMap<QString, QStringList> expected{
        {"common/account/BackupModeFile",
         {"client/Chosen.cpp", "client/Mode.cpp", "desktop/Mode.cpp", "engine/Mode.cpp", "engine/Relay.cpp",
          "index/Mode.cpp", "monitor/Chosen.cpp", "monitor/Lambda.cpp", "monitor/Mode.cpp", "session/Later.cpp",
          "tools/screenshots/OtherShots.cpp", "uninstaller/Mode.cpp"}}};
    EXPECT_EQ(SharedFileKeys::ownerPathsOpenedOutside(treeOf(sources), kDeclared), expected);
}

TEST(SharedFileKeys, CheckerFindsAModuleThatCallsAnOwnerUndeclared)
{
    const QMap<QString, QString> sources{
        {"common/account/BackupModeFile.h", R"(namespace BackupModeFile { bool read(); })"},
        {"common/account/BackupModeFile.cpp", R"(bool BackupModeFile::read() { return true; })"},
        {"client/Sidebar.cpp", R"(BackupModeFile::write(user, mode);)"},
        {"engine/Rename.h", R"(class Rename;)"},
        {"engine/RenameSteps.cpp", R"(if (BackupModeFile::read(user)) rename();)"},
        // Through a namespace alias.
        {"monitor/Alias.cpp", R"(namespace Mode = BackupModeFile; Mode::read(user);)"},
        // A comment, a longer name, a key of the owner's record on a dictionary of the module's own.
        {"session/Launch.cpp", R"(// asks BackupModeFile::read
OtherBackupModeFile::read(); reply.insert(BackupModeFile::kMode, 1);)"},
        // The file's key, for a removal.
        {"uninstaller/Plan.cpp", R"(plan.remove({BackupModeFile::kPathKey});)"},
    };
    const QMap<QString, QStringList> expected{
        {"common/account/BackupModeFile", {"engine/Rename", "monitor/Alias", "uninstaller/Plan"}}};
    EXPECT_EQ(SharedFileKeys::undeclaredOwnerUsers(treeOf(sources), kDeclared), expected);
}

TEST(SharedFileKeys, CheckerFindsErrorsOfTheTable)
{
    const QMap<QString, QString> sources{
        {"common/account/BackupModeFile.h", "namespace BackupModeFile {}"},
        {"client/Sidebar.cpp", "BackupModeFile::write(user, true);"},
        {"monitor/Prefs.cpp", "QLLocalizedString(\"BackupModePath\");"},
        {"client/BackupPage.cpp", "QLLocalizedString(\"BackupsetPath\");"},
        {"monitor/Record.cpp", "BackupModeFile::read(user);"},
        {"tools/screenshots/ModeShots.cpp", "QFile(BackupModeFile::path(user)).resize(3);"},
    };
    // Damaged bytes are written only into a file with an owner, by one of its declared writers.
    const QList<SharedFile> declared =
        kDeclared +
        QList<SharedFile>{{"BackupsetPath", {}, {}, {}, "none", "none", {}, {"tools/screenshots/SetShots"}}};
    EXPECT_EQ(
        SharedFileKeys::tableErrors(treeOf(sources), {"BackupModePath", "BackupsetPath", "UserFolder"}, declared,
                                    {"BackupModePath", "GoneFolder"}),
        (QStringList{"GoneFolder: no file key of the text table", "BackupModePath: declared as a folder or program too",
                     "BackupModePath: monitor/Prefs does not open it", "SchedulerStatus: no file key of the text table",
                     "SchedulerStatus: no module common/scheduler/SchedulerPauseFiles",
                     "BackupsetPath: monitor/Record does not open it", "BackupsetPath: declared twice",
                     "BackupsetPath: tools/screenshots/SetShots writes damaged bytes but is no writer of a file with "
                     "an owner"}));
}

TEST(SharedFileKeys, EverySharedFileIsDeclaredAndOpenedAsDeclared)
{
    const SharedFileKeys::Tree tree = treeOf(sourceTexts());
    const QMultiMap<QString, QString> templates = pathTemplatesOfTheTextTable();
    const QStringList fileKeys = templates.uniqueKeys();
    ASSERT_GT(fileKeys.size(), 50) << "no file keys found under " << TX_RESOURCE_TREE;
    const QList<SharedFile> &declared = SharedFileTable::files();
    const QStringList &foldersAndPrograms = SharedFileTable::foldersAndPrograms();
    for (const QString &error : SharedFileKeys::tableErrors(tree, fileKeys, declared, foldersAndPrograms))
        ADD_FAILURE() << "shared-file table: " << error.toStdString();
    const auto undeclared = SharedFileKeys::undeclaredSharedFiles(tree, fileKeys, declared, foldersAndPrograms);
    for (auto key = undeclared.cbegin(); key != undeclared.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString() << "\" is opened by " << key.value().join(", ").toStdString()
                      << " and not declared in common/files/SharedFileTable.cpp";
    }
    const auto outside = SharedFileKeys::openedOutsideDeclarations(tree, declared, fileNamesOf(templates));
    for (auto key = outside.cbegin(); key != outside.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString() << "\" is opened outside its declaration in "
                      << key.value().join(", ").toStdString() << "; go through its owner, or declare the opener";
    }
    const auto paths = SharedFileKeys::ownerPathsOpenedOutside(tree, declared);
    for (auto owner = paths.cbegin(); owner != paths.cend(); ++owner) {
        ADD_FAILURE() << "the path of " << owner.key().toStdString() << " is opened by a rule of its own in "
                      << owner.value().join(", ").toStdString() << "; ask the owner";
    }
    const auto users = SharedFileKeys::undeclaredOwnerUsers(tree, declared);
    for (auto owner = users.cbegin(); owner != users.cend(); ++owner) {
        ADD_FAILURE() << owner.key().toStdString() << " is called by " << owner.value().join(", ").toStdString()
                      << ", which the shared-file table names neither as a writer nor as a reader";
    }
}

}  // namespace
