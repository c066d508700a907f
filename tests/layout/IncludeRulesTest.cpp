/*
 * Tests the IncludeRules checks twice: against planted include pairs whose verdicts are known, and
 * against every #include found by scanning the real src/ and tools/ trees, whose roots come from
 * the build definitions TX_SOURCE_TREE, TX_TOOLS_TREE and TX_QTWIDGETS_DIR. includesUnder yields
 * Include records with paths relative to the scanned root, which is what the checks expect. The
 * README-reading helpers supply the ordered folder lists the common and engine checks compare
 * against. Minimum counts on every scan make an empty or misplaced tree fail instead of passing
 * with nothing checked.
 */
#include "IncludeRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Include
{
    QString file;    // under src/ (or tools/)
    QString target;  // as written between the quotes or angle brackets
    // Quoted includes go to the layer and tool checks; angle-bracket ones go to the widget checks.
    bool quoted;
};

QString sourceRoot() { return QString(TX_SOURCE_TREE); }

QString toolsRoot() { return QString(TX_TOOLS_TREE); }

QList<Include> includesUnder(const QString &rootPath)
{
    // Group 1 is the opening delimiter and group 2 the path; spaces are allowed around '#', and an
    // include inside #if is matched too, since the scan reads text only.
    static const QRegularExpression line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])",
                                         QRegularExpression::MultilineOption);
    QList<Include> found;
    const QDir root(rootPath);
    QDirIterator it(root.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be read is skipped without a failure.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = line.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            found.append({root.relativeFilePath(path), m.captured(2), m.captured(1) == "\""});
        }
    }
    return found;
}

QList<Include> includesUnderSrc() { return includesUnder(sourceRoot()); }

QSet<QString> widgetsHeaders()
{
    QSet<QString> names;
    // Qt Widgets ships headers named after each class with no extension (QWidget, QPushButton)
    // beside its .h files; only those are kept, matching angle includes such as <QWidget>.
    for (const QString &name : QDir(TX_QTWIDGETS_DIR).entryList(QDir::Files))
        if (!name.contains('.'))
            names.insert(name);
    return names;
}

// A planted include and whether a rule refuses it.
struct PlantedInclude
{
    const char *file;
    const char *included;
    bool violation;
};

// A pair passes when rule gives a non-empty reason exactly when violation is set; a failure
// message names the pair that disagreed.
void expectVerdicts(const QList<PlantedInclude> &cases,
                    const std::function<QString(const QString &file, const QString &included)> &rule)
{
    for (const PlantedInclude &c : cases)
        EXPECT_EQ(!rule(c.file, c.included).isEmpty(), c.violation) << c.file << " -> " << c.included;
}

TEST(IncludeRules, CheckerCatchesPlantedViolations)
{
    // Covers an upward include at several layers, programs including each other or being included
    // by desktop, and downward includes that must pass, such as index including index/sqlite.
    expectVerdicts(
        {
            {"platform/PathRoots.cpp", "common/texts/QLLocalizedString.h", true},
            {"index/sqlite/FMDatabase.cpp", "index/TXDatabaseWrapper.h", true},
            {"common/proxy/ProxyController.cpp", "engine/command/EngineArgumentsBuilder.h", true},
            {"client/main.cpp", "monitor/Something.h", true},
            {"desktop/logs/LogManager.cpp", "client/shell/main/TXMainController.h", true},
            {"desktop/kit/views/TXTabView.cpp", "monitor/Menu.h", true},
            {"monitor/main.cpp", "desktop/logs/views/LogViewController.h", false},
            {"client/shell/main/TXMainController.cpp", "desktop/logs/LogManager.h", false},
            {"desktop/logs/LogManager.cpp", "session/manager/RuvoBackupManager.h", false},
            {"engine/command/EngineArgumentsBuilder.cpp", "index/sqlite/FMDatabase.h", false},
            {"index/TXDatabaseWrapper.cpp", "index/sqlite/FMDatabase.h", false},
            {"session/Driver.cpp", "platform/PathRoots.h", false},
            {"common/texts/Brand.cpp", "common/utility/QLUtility.h", false},
        },
        IncludeRules::upwardInclude);

    // The backup and browser features may not reach each other, while shell, client/common,
    // client/main.cpp and targets outside the client pass.
    expectVerdicts(
        {
            {"client/browser/RestoreController.cpp", "client/backup/now/BackupViewController.h", true},
            {"client/backup/views/BackupPage.cpp", "client/browser/views/BrowserPage.h", true},
            {"client/backup/now/BackupViewController.cpp", "client/common/progress/ProgressView.h", false},
            {"client/backup/views/BackupPage.cpp", "client/shell/main/TXMainController.h", false},
            {"client/backup/views/BackupPage.cpp", "client/common/destination/BackupDestination.h", false},
            {"client/shell/views/frame/ClientShell.cpp", "client/backup/views/BackupPage.h", false},
            {"client/main.cpp", "client/backup/views/BackupPage.h", false},
            {"client/backup/now/BackupViewController.cpp", "desktop/logs/LogManager.h", false},
        },
        IncludeRules::clientFeatureReach);

    expectVerdicts(
        {
            {"engine/command/Runner.cpp", "index/sqlite/internal/Statement.h", true},
            {"index/Merge.cpp", "index/sqlite/internal/Statement.h", true},
            {"client/shell/Login.cpp", "common/proxy/internal/Reader.h", true},
            {"index/sqlite/FMDatabase.cpp", "index/sqlite/internal/Statement.h", false},
            {"common/proxy/ProxyController.cpp", "common/proxy/internal/Reader.h", false},
            {"common/texts/Brand.cpp", "common/proxy/internal/Reader.h", false},
        },
        IncludeRules::internalFromOutside);

    // A hand-made widgets set keeps these cases independent of the installed Qt.
    const QSet<QString> widgets{"QWidget", "QPushButton"};
    EXPECT_FALSE(IncludeRules::widgetsOutsideViews("client/shell/Login.cpp", "QWidget", widgets).isEmpty());
    EXPECT_FALSE(IncludeRules::widgetsOutsideViews("engine/Run.cpp", "QtWidgets/QPushButton", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsOutsideViews("client/shell/views/Login.cpp", "QWidget", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsOutsideViews("common/widgets/Alert.cpp", "QPushButton", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsOutsideViews("desktop/kit/views/TXTabView.cpp", "QWidget", widgets).isEmpty());
    EXPECT_FALSE(IncludeRules::widgetsOutsideViews("desktop/logs/LogManager.cpp", "QWidget", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsOutsideViews("monitor/main.cpp", "QWidget", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsOutsideViews("client/shell/Login.cpp", "QString", widgets).isEmpty());
}

TEST(IncludeRules, ToolCheckerCatchesPlantedViolations)
{
    struct Case
    {
        const char *file;
        const char *included;
        bool beside;
        bool violation;
    };
    const Case cases[] = {
        {"txruvo/main.cpp", "client/shell/main/TXMainController.h", false, true},
        {"daemon/Runner.cpp", "desktop/logs/LogManager.h", false, true},
        {"webservice/Server.cpp", "txruvo/DriveLayout.h", false, true},
        {"txruvo/main.cpp", "Missing.h", false, true},
        {"txruvo/main.cpp", "txruvo/DriveLayout.h", false, false},
        {"daemon/Runner.cpp", "session/manager/RuvoBackupManager.h", false, false},
        {"msgsend/main.cpp", "common/messaging/IPCMessage.h", false, false},
        {"screenshots/main.cpp", "client/shell/views/frame/ClientShell.h", false, false},
        {"screenshots/main.cpp", "BackupPageShots.h", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!IncludeRules::toolInclude(c.file, c.included, c.beside).isEmpty(), c.violation)
            << c.file << " -> " << c.included;

    const QSet<QString> widgets{"QWidget"};
    EXPECT_FALSE(IncludeRules::widgetsInTool("daemon/main.cpp", "QWidget", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsInTool("screenshots/main.cpp", "QWidget", widgets).isEmpty());
    EXPECT_TRUE(IncludeRules::widgetsInTool("daemon/main.cpp", "QString", widgets).isEmpty());
}

TEST(IncludeRules, EveryIncludeOfTheToolsNamesItsRootAndStaysBelowTheDesktop)
{
    // At least 50 includes are expected, so a wrong TX_TOOLS_TREE fails here instead of checking
    // nothing.
    const QList<Include> includes = includesUnder(toolsRoot());
    ASSERT_GT(includes.size(), 50) << "no sources found under " << toolsRoot().toStdString();
    const QSet<QString> widgets = widgetsHeaders();
    const QDir root(toolsRoot());
    for (const Include &include : includes) {
        // moc_ and .moc includes name files generated by Qt's moc rather than sources of the tree,
        // so no rule can place them.
        if (include.target.startsWith("moc_") || include.target.endsWith(".moc"))
            continue;
        // A quoted include gets the tool rule, with besideFile true when the target exists in the
        // including file's own folder; an angle include gets only the widget rule.
        const QString why =
            include.quoted
                ? IncludeRules::toolInclude(
                      include.file, include.target,
                      QFileInfo::exists(root.filePath(QFileInfo(include.file).path() + '/' + include.target)))
                : IncludeRules::widgetsInTool(include.file, include.target, widgets);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
}

TEST(IncludeRules, EngineRoomCheckerCatchesAnIncludeOfALaterRoom)
{
    // The table has a main.cpp row, which engineRoomsOf skips, and a paragraph after it; the rooms
    // come out top first.
    const QString readme = "| folder | what |\n|---|---|\n| `main.cpp` | the run |\n| `run/` | frame |\n"
                           "| `drive/` | the drive |\n| `operations/` | operations |\n\nA room uses ...\n";
    const QStringList rooms = IncludeRules::engineRoomsOf(readme);
    ASSERT_EQ(rooms, QStringList({"run", "drive", "operations"}));
    // Pass: a room above, the same room, main.cpp taking any room, and files outside txruvo. Fail:
    // a room further down, and any include to or from a folder the table does not list (extra).
    expectVerdicts(
        {
            {"txruvo/drive/Drive.cpp", "txruvo/run/Posix.h", false},
            {"txruvo/drive/Drive.cpp", "txruvo/drive/DriveTraits.h", false},
            {"txruvo/operations/Backup.cpp", "txruvo/drive/Drive.h", false},
            {"txruvo/main.cpp", "txruvo/operations/Backup.h", false},
            {"txruvo/drive/Drive.cpp", "platform/StoredItemNames.h", false},
            {"daemon/main.cpp", "daemon/Runner.h", false},
            {"txruvo/run/Posix.cpp", "txruvo/drive/Drive.h", true},
            {"txruvo/drive/Drive.cpp", "txruvo/operations/SessionRun.h", true},
            {"txruvo/drive/Drive.cpp", "txruvo/extra/Helper.h", true},
            {"txruvo/extra/Helper.cpp", "txruvo/run/Posix.h", true},
        },
        [&rooms](const QString &file, const QString &included) {
            return IncludeRules::engineRoomInclude(file, included, rooms);
        });
}

TEST(IncludeRules, EachRoomOfTheEngineUsesOnlyTheRoomsAboveIt)
{
    // The rooms come from the engine's own README, so moving a row there changes what the check
    // enforces.
    QFile readme(QDir(toolsRoot()).filePath("txruvo/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList rooms = IncludeRules::engineRoomsOf(QString::fromUtf8(readme.readAll()));
    // A README that lost its table fails here with one clear message instead of in every include.
    ASSERT_GE(rooms.size(), 3) << "no rooms table found in tools/txruvo/README.md";
    // Every include of tools/ is passed in; engineRoomInclude ignores those that do not lie in
    // txruvo.
    for (const Include &include : includesUnder(toolsRoot())) {
        const QString why = IncludeRules::engineRoomInclude(include.file, include.target, rooms);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
}

TEST(IncludeRules, EveryIncludeOfTheTreePointsDownAndNamesItsLayer)
{
    const QList<Include> includes = includesUnderSrc();
    ASSERT_GT(includes.size(), 100) << "no sources found under " << sourceRoot().toStdString();
    for (const Include &include : includes) {
        // Angle includes and moc includes are skipped; every quoted include must name a layer and
        // satisfy the layer, internal and client feature rules.
        if (!include.quoted || include.target.startsWith("moc_") || include.target.endsWith(".moc"))
            continue;
        // Includes are written from src/'s root, so a bare "Foo.h" beside the file fails here.
        EXPECT_FALSE(IncludeRules::layerOf(include.target).isEmpty())
            << include.file.toStdString() << " includes \"" << include.target.toStdString()
            << "\" without naming its layer";
        const QString why = IncludeRules::upwardInclude(include.file, include.target);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        const QString internal = IncludeRules::internalFromOutside(include.file, include.target);
        EXPECT_TRUE(internal.isEmpty()) << internal.toStdString();
        const QString feature = IncludeRules::clientFeatureReach(include.file, include.target);
        EXPECT_TRUE(feature.isEmpty()) << feature.toStdString();
    }
}

TEST(IncludeRules, OrderCheckerCatchesAnIncludeOfACommonFolderListedBelow)
{
    // Four folders, texts at the top and files at the bottom.
    const QStringList order{"texts", "utility", "transfer", "files"};
    expectVerdicts(
        {
            {"common/transfer/ProgressReport.cpp", "common/utility/QLUtility.h", false},
            {"common/files/Table.cpp", "common/texts/FileKeys.h", false},
            {"common/files/Table.cpp", "common/files/Table.h", false},
            {"common/files/Table.cpp", "platform/PathRoots.h", false},
            {"engine/Run.cpp", "common/files/Table.h", false},
            // An include of a folder listed below: with its step back, a circle.
            {"common/utility/QLUtility.cpp", "common/transfer/ProgressReport.h", true},
            {"common/texts/Brand.cpp", "common/files/Table.h", true},
            // A folder the table does not list has no place in the order.
            {"common/extra/Helper.cpp", "common/texts/FileKeys.h", true},
            {"common/files/Table.cpp", "common/extra/Helper.h", true},
        },
        [&order](const QString &file, const QString &included) {
            return IncludeRules::commonFolderInclude(file, included, order);
        });
}

// The README's layout table is the map a newcomer reads first: it names every folder
// of src/, in layer order.
QStringList foldersInReadmeTable()
{
    // README.md lies one folder above src/; a missing README gives an empty list, which the
    // callers' size checks reject.
    QFile readme(QDir(sourceRoot()).filePath("../README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    // Only the Layout section's table: other sections list folders of their own (the install layout).
    const QString text = QString::fromUtf8(readme.readAll());
    // start is -1 without a Layout heading, and then the loop's start >= 0 test collects nothing;
    // end searches from start + 1 for the next level-two heading, or the section runs to the end
    // of the text.
    const qsizetype start = text.indexOf(QStringLiteral("\n## Layout"));
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    // The first cell is a lowercase path in backticks ending in a slash: "| `common/texts/` |"
    // gives "common/texts".
    static const QRegularExpression row(R"(^\| `([a-z/]+)/` \|)", QRegularExpression::MultilineOption);
    QStringList folders;
    for (auto match = row.globalMatch(text.mid(start, end < 0 ? -1 : end - start)); start >= 0 && match.hasNext();)
        folders.append(match.next().captured(1));
    return folders;
}

TEST(IncludeRules, EachConceptFolderOfCommonIncludesOnlyTheFoldersListedAboveIt)
{
    QStringList order;
    // Keeps the folders of common/ in table order with the prefix removed: "common/texts" becomes
    // "texts".
    for (const QString &folder : foldersInReadmeTable())
        if (folder.startsWith("common/"))
            order.append(folder.section('/', 1));
    ASSERT_GE(order.size(), 10) << "no folders of common/ found in README.md's layout table";
    // Scanning from src/common makes file paths relative to it, so "common/" is put back on the
    // file below, while the included path, written from src/, is used as it stands.
    const QList<Include> includes = includesUnder(QDir(sourceRoot()).filePath("common"));
    ASSERT_GT(includes.size(), 50) << "no sources found under " << sourceRoot().toStdString() << "/common";
    for (const Include &include : includes) {
        const QString why = IncludeRules::commonFolderInclude("common/" + include.file, include.target, order);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
}

TEST(IncludeRules, QtWidgetsOnlyInWidgetsAndViewsFolders)
{
    const QList<Include> includes = includesUnderSrc();
    ASSERT_GT(includes.size(), 100) << "no sources found under " << sourceRoot().toStdString();
    const QSet<QString> widgets = widgetsHeaders();
    // Without QWidget in the set, TX_QTWIDGETS_DIR points elsewhere, and an empty set would let
    // every widget include through.
    ASSERT_TRUE(widgets.contains("QWidget")) << "Qt Widgets headers not found in " << TX_QTWIDGETS_DIR;
    for (const Include &include : includes) {
        // Only angle includes can name Qt headers.
        if (include.quoted)
            continue;
        const QString why = IncludeRules::widgetsOutsideViews(include.file, include.target, widgets);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
}

TEST(IncludeRules, ReadmeListsEveryFolderInLayerOrder)
{
    const QStringList listed = foldersInReadmeTable();
    ASSERT_FALSE(listed.isEmpty()) << "no layout table found in README.md";
    const QDir root(sourceRoot());
    QStringList present;
    // Every folder under src/ at any depth, relative to src/, such as common and common/texts.
    QDirIterator it(root.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        present.append(root.relativeFilePath(it.next()));
    // The table and the tree are compared both ways: no folder left out of the table, and no
    // listed folder missing from the tree.
    for (const QString &folder : present)
        EXPECT_TRUE(listed.contains(folder)) << "README.md does not list " << folder.toStdString() << "/";
    for (const QString &folder : listed)
        EXPECT_TRUE(present.contains(folder))
            << "README.md lists " << folder.toStdString() << "/, which is not in src/";
    // Ranks may not fall going down the table. layerOf needs a '/', hence folder + "/":
    // "index/sqlite/" gives 2 and "index/" gives 3, so index/sqlite must be listed above index,
    // and a folder outside every layer ranks -1 and can only come before the first layer.
    int previousRank = -1;
    for (const QString &folder : listed) {
        const int rank = IncludeRules::rankOf(folder + "/");
        EXPECT_GE(rank, previousRank) << folder.toStdString() << "/ is listed above a lower layer";
        previousRank = rank;
    }
}

}  // namespace
