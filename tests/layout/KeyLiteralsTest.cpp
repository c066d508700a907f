#include "KeyLiterals.h"
#include "SharedFileKeys.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every source text under one root, by its path there behind prefix.
void addSourceTexts(const QString &rootPath, const QString &prefix, QMap<QString, QString> &texts)
{
    const QDir root(rootPath);
    QDirIterator it(root.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            texts.insert(prefix + root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
    }
}

// Every source text under src/ by its path there, and under tools/ by "tools/" and its path there.
QMap<QString, QString> sourceTexts()
{
    QMap<QString, QString> texts;
    addSourceTexts(QString(TX_SOURCE_TREE), QString(), texts);
    addSourceTexts(QString(TX_TOOLS_TREE), QStringLiteral("tools/"), texts);
    return texts;
}

// A stand-in speaks the outside program's side of a protocol in its own words, so
// that a change on the product's side fails a test instead of moving both sides at
// once: the web services' request and reply fields, the engine's output fields,
// the engine stand-in's scenario file (which the screenshot tool writes), and the
// schedule records, which the daemon reads with a reader of its own. The same word
// in an unrelated place ("port", an option of the web service's command line) is
// no key of ours either.
const QSet<QString> kStandInProtocolKeys{// web services
                                         "accstat", "acctype", "jspsrvr", "message", "password", "password_sync",
                                         "port", "pvtkey", "ruvosrvrip", "ruvowebsrvrip", "username", "username_sync",
                                         // engine output and scenario
                                         "deleted", "filecount", "lineDelayMs", "mod_time", "op", "tot_items_deleted",
                                         "totalquota", "usedquota",
                                         // schedule records
                                         "status"};

// Where the file keys are defined: the named constants, the enumeration, the shared-file table.
const SharedFileKeys::Definitions kDefinitions{"common/texts/FileKeys.h", "common/files/ApplicationFile.h",
                                               "common/files/SharedFileTable.cpp"};

TEST(KeyLiterals, CheckerFindsAKeySpelledInTwoLayers)
{
    const QMap<QString, QString> sources{
        // A literal key in one layer, a constant of the same text in another.
        {"index/Rows.cpp", R"(const QString name = row.value(QStringLiteral("FileName")).toString();)"},
        {"engine/Search.h", R"(inline const QString kFileNameKey = QStringLiteral("FileName");)"},
        // A braced pair in one layer, a subscript in another.
        {"client/Report.cpp", R"(return QVariantMap{{"Server IP", ip}, {"Port", port}};)"},
        {"session/Read.cpp", R"(const QVariant ip = details["Server IP"];)"},
        // Twice in one layer is that layer's own business.
        {"engine/Quota.cpp", R"(output.insert(QLatin1String("usedquota"), used);)"},
        {"engine/controllers/Quota.cpp", R"(if (output.contains("usedquota")))"},
        // Not keys: a text that is no word, a text in no key position, a file outside the layers.
        {"common/Paths.cpp", R"(if (folder.contains("/")) return tr("FileName") + "Port";)"},
        {"platform/Roots.cpp", R"(roots.insert(QStringLiteral("/media"), path);)"},
        {"Unlayered.cpp", R"(x.value("Port");)"},
    };
    const QMap<QString, QStringList> expected{
        {"FileName", {"engine/Search.h", "index/Rows.cpp"}},
        {"Server IP", {"client/Report.cpp", "session/Read.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources), expected);
}

TEST(KeyLiterals, CheckerFindsTextTableKeysAndNotificationNamesInEveryLayerAndTool)
{
    const QMap<QString, QString> sources{
        // A file key looked up in one layer and in a tool.
        {"common/Files.cpp", R"(const QString path = QLLocalizedString(QStringLiteral("UserDetailsPath"));)"},
        {"tools/daemon/Quota.cpp", R"(read(QLLocalizedString("UserDetailsPath"));)"},
        // A per-user file key in two programs.
        {"monitor/Status.cpp", R"(QFileInfo::exists(UserFiles::path(QStringLiteral("RuvoUserDetails"), user));)"},
        {"client/Login.cpp", R"(write(UserFiles::path("RuvoUserDetails", name), details);)"},
        // A notification posted by one program and observed by the other.
        {"client/Shell.cpp", R"(center.postNotificationName(QStringLiteral("OpenPreferences"), object);)"},
        {"monitor/Observer.cpp", R"(if (name == QLatin1String("OpenPreferences")) open();)"},
        // Two tools are two layers.
        {"tools/txruvo/Out.cpp", R"(center.postNotificationName("EngineDone");)"},
        {"tools/daemon/In.cpp", R"(else if (name == "EngineDone"))"},
        // A key through a named constant, and a tool's own key, are fine.
        {"desktop/Report.cpp", R"(QLLocalizedString(FileKeys::kUserDetailsPath);)"},
        {"tools/webservice/Own.cpp", R"(QLLocalizedString("WebServiceOnly");)"},
        {"tools/README.cpp", R"(QLLocalizedString("UserDetailsPath");)"},
    };
    const QMap<QString, QStringList> expected{
        {"EngineDone", {"tools/daemon/In.cpp", "tools/txruvo/Out.cpp"}},
        {"OpenPreferences", {"client/Shell.cpp", "monitor/Observer.cpp"}},
        {"RuvoUserDetails", {"client/Login.cpp", "monitor/Status.cpp"}},
        {"UserDetailsPath", {"common/Files.cpp", "tools/daemon/Quota.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources), expected);
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources, {"UserDetailsPath", "EngineDone"}).keys(),
              (QStringList{"OpenPreferences", "RuvoUserDetails"}))
        << "an allowed key is left out";
}

TEST(KeyLiterals, CheckerFindsMessageTypeNumbersOutsideMessaging)
{
    const QMap<QString, QString> sources{
        {"client/Main.cpp", R"(constexpr int kBrowseButtonMessage = 8;)"},
        {"monitor/Controller.h", "enum MessageType\n{\n    IPCMessageTypeHello = 3,\n};"},
        {"monitor/Prefs.cpp", R"(if (type == 3) answer();)"},
        {"tools/daemon/Daemon.cpp", R"(mMessenger->sendIPCMessage(QStringLiteral("Start"), 4, false);)"},
        {"tools/msgsend/main.cpp", R"(IPCMessage::build(payload, 2, from, to);)"},
        // The one home of the numbers, and named types elsewhere, are fine.
        {"common/messaging/IPCMessageType.h", R"(HelloAnswer = 8, constexpr int kAnyMessage = 1;)"},
        {"client/Other.cpp",
         R"(sendIPCMessage(QString(), IPCMessageType::Hello, true); if (type == IPCMessageType::Hello))"},
        {"monitor/Sizes.cpp", R"(constexpr int kFolderNameLength = 50; if (count == 3))"},
    };
    const QMap<QString, QStringList> expected{
        {"2", {"tools/msgsend/main.cpp"}},
        {"3", {"monitor/Controller.h", "monitor/Prefs.cpp"}},
        {"4", {"tools/daemon/Daemon.cpp"}},
        {"8", {"client/Main.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::messageTypesOutsideMessaging(sources), expected);
}

TEST(KeyLiterals, EveryKeyOfTheTreeIsSpelledInOneLayer)
{
    QMap<QString, QString> sources = sourceTexts();
    ASSERT_GT(sources.size(), 100) << "no sources found under " << TX_SOURCE_TREE;
    sources.remove(kDefinitions.table);  // the declarations name every shared file's key
    const QMap<QString, QStringList> spelled = KeyLiterals::spelledInSeveralLayers(sources, kStandInProtocolKeys);
    for (auto key = spelled.cbegin(); key != spelled.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString()
                      << "\" is spelled in several layers: " << key.value().join(", ").toStdString()
                      << "; name it once, as a constant in the lowest layer that needs it";
    }
    const QMap<QString, QStringList> numbers = KeyLiterals::messageTypesOutsideMessaging(sources);
    for (auto number = numbers.cbegin(); number != numbers.cend(); ++number) {
        ADD_FAILURE() << "message type " << number.key().toStdString()
                      << " is written as a number in: " << number.value().join(", ").toStdString()
                      << "; use IPCMessageType";
    }
}

// The keys of the text table that name a path (their template starts at a root such as ${DATA}), of both brands.
QStringList fileKeysOfTheTextTable()
{
    QSet<QString> keys;
    for (const QString &brand : {QStringLiteral("Tarnix"), QStringLiteral("Quellon")}) {
        const QVariantMap table =
            PropertyList::readDictionary(QStringLiteral(TX_RESOURCE_TREE "/%1/Localizable.plist").arg(brand));
        for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
            if (entry.value().toString().startsWith(QLatin1String("${")))
                keys.insert(entry.key());
        }
    }
    return keys.values();
}

// A small table: a file with an owner and names of its own, a file with no owner yet.
const QList<SharedFile> kDeclared{
    {"BackupModePath", "common/account/BackupModeFile", {"client/Sidebar"}, {"monitor/Prefs"}, "none", "none"},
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
        // Through its constant, inside a ternary, through the enumeration, split in two, joined with +.
        {"tools/daemon/Mode.cpp", R"(QLLocalizedString(FileKeys::kBackupModePath);)"},
        {"monitor/Pause.cpp", R"(UserFiles::path(ruvo ? QStringLiteral("pause.txt") : other, u);)"},
        {"engine/Rename.cpp", R"(files.pathForApplicationFile(ApplicationFile::BackupModePath);)"},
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
        {"BackupModePath", {"engine/Rename.cpp", "index/Naming.cpp", "session/Launch.cpp", "tools/daemon/Mode.cpp"}},
        {"BackupsetPath", {"monitor/Schedule.cpp"}},
        {"pause.txt", {"monitor/Pause.cpp"}},
    };
    EXPECT_EQ(SharedFileKeys::openedOutsideDeclarations(sources, kDeclared, kDefinitions), expected);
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
    };
    const QMap<QString, QStringList> expected{{"ProxySetting", {"desktop/Report", "session/Upload"}}};
    EXPECT_EQ(SharedFileKeys::undeclaredSharedFiles(sources,
                                                    {"ProxySetting", "TracePath", "BackupsetPath", "UserFolder"},
                                                    kDeclared, {"UserFolder"}, kDefinitions),
              expected);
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
        // Handed back to the owner, or kept to hand on later, the path is no door.
        {"session/Mode.cpp", R"(const QString mode = BackupModeFile::path(u); BackupModeFile::read(mode);
            QFile other(otherPath);)"},
        {"tools/daemon/Paths.cpp", R"(return Paths{BackupModeFile::path(user), QLLocalizedString(kOther)};)"},
    };
    const QMap<QString, QStringList> expected{
        {"common/account/BackupModeFile", {"client/Mode.cpp", "engine/Mode.cpp", "monitor/Mode.cpp"}}};
    EXPECT_EQ(SharedFileKeys::ownerPathsOpenedOutside(sources, kDeclared), expected);
}

TEST(SharedFileKeys, CheckerFindsErrorsOfTheTable)
{
    const QMap<QString, QString> sources{{"common/account/BackupModeFile.h", ""},
                                         {"client/Sidebar.cpp", ""},
                                         {"monitor/Prefs.cpp", ""},
                                         {"client/BackupPage.cpp", ""},
                                         {"monitor/Record.cpp", ""}};
    const QList<SharedFile> declared = kDeclared + QList<SharedFile>{{"BackupsetPath", {}, {}, {}, "none", "none"}};
    EXPECT_EQ(SharedFileKeys::tableErrors(sources, {"BackupModePath", "BackupsetPath", "UserFolder"}, declared,
                                          {"BackupModePath"}),
              (QStringList{"BackupModePath: declared as a folder or program too",
                           "SchedulerStatus: no file key of the text table",
                           "SchedulerStatus: no module common/scheduler/SchedulerPauseFiles",
                           "BackupsetPath: declared twice"}));
}

TEST(SharedFileKeys, EverySharedFileIsDeclaredAndOpenedAsDeclared)
{
    const QMap<QString, QString> sources = sourceTexts();
    const QStringList fileKeys = fileKeysOfTheTextTable();
    ASSERT_GT(fileKeys.size(), 50) << "no file keys found under " << TX_RESOURCE_TREE;
    const QList<SharedFile> &declared = SharedFileTable::files();
    const QStringList &foldersAndPrograms = SharedFileTable::foldersAndPrograms();
    for (const QString &error : SharedFileKeys::tableErrors(sources, fileKeys, declared, foldersAndPrograms))
        ADD_FAILURE() << "shared-file table: " << error.toStdString();
    const auto undeclared =
        SharedFileKeys::undeclaredSharedFiles(sources, fileKeys, declared, foldersAndPrograms, kDefinitions);
    for (auto key = undeclared.cbegin(); key != undeclared.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString() << "\" is opened by " << key.value().join(", ").toStdString()
                      << " and not declared in common/files/SharedFileTable.cpp";
    }
    const auto outside = SharedFileKeys::openedOutsideDeclarations(sources, declared, kDefinitions);
    for (auto key = outside.cbegin(); key != outside.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString() << "\" is opened outside its declaration in "
                      << key.value().join(", ").toStdString() << "; go through its owner";
    }
    const auto paths = SharedFileKeys::ownerPathsOpenedOutside(sources, declared);
    for (auto owner = paths.cbegin(); owner != paths.cend(); ++owner) {
        ADD_FAILURE() << "the path of " << owner.key().toStdString() << " is opened by a rule of its own in "
                      << owner.value().join(", ").toStdString() << "; ask the owner";
    }
}

}  // namespace
