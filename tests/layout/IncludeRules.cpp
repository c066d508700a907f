/*
 * Implements the IncludeRules checks: each takes the including file and the included path, both
 * relative paths, and returns a one-line reason for a broken rule, or an empty string when the
 * include is allowed. The layer rules go through layerOf and the static ranks table. The client,
 * common and engine checks split paths on '/' and compare folder names, or their positions in an
 * ordered list the caller supplies, such as one the tests read from a README table. The helpers
 * keep no state beyond function-local statics, so the checks may run in any order.
 */
#include "IncludeRules.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Shared by client, monitor and uninstaller: upwardInclude refuses an include between two
// different layers of equal rank, so one shared rank forbids the programs to include each other.
constexpr int programRank = 7;

// Programs share one rank: none of them may include another.
const QHash<QString, int> &ranks()
{
    // Built once on first call. index/sqlite ranks below index although it lies inside it, which
    // is why layerOf tests that prefix before taking the first folder.
    static const QHash<QString, int> table{{"platform", 0},
                                           {"common", 1},
                                           {"index/sqlite", 2},
                                           {"index", 3},
                                           {"engine", 4},
                                           {"session", 5},
                                           {"desktop", 6},
                                           {"client", programRank},
                                           {"monitor", programRank},
                                           {"uninstaller", programRank}};
    return table;
}

// The client folders every feature of the client may reach, beside its own.
const QStringList &clientSharedFolders()
{
    // Every feature may reach these, and they may reach any feature: clientFeatureReach passes an
    // include when either side is one of them.
    static const QStringList folders{"shell", "common"};
    return folders;
}

// "client/backup/now/X.h" -> "backup"; "" for files directly under client/ (main.cpp) and
// outside the client.
QString clientFolderOf(const QString &pathUnderSrc)
{
    // Needs at least three parts, so a file directly under client/ gets no folder:
    // "client/main.cpp" splits into two parts and gives "".
    const QStringList parts = pathUnderSrc.split('/');
    return parts.size() >= 3 && parts.first() == "client" ? parts.at(1) : QString();
}

// The top folder of tools/ whose files are exempt from the widget limit and the session-layer
// limit.
QString screenshotTool() { return QStringLiteral("screenshots"); }

// "common/account/User.h" -> "account"; "" outside the concept folders of common/.
QString commonFolderOf(const QString &pathUnderSrc)
{
    const QStringList parts = pathUnderSrc.split('/');
    return parts.size() >= 3 && parts.first() == "common" ? parts.at(1) : QString();
}

bool isWidgetsHeader(const QString &angleInclude, const QSet<QString> &widgetsHeaders)
{
    // Matches a "QtWidgets/"-prefixed include or a bare class header such as <QWidget> that
    // appears in the given set.
    return angleInclude.startsWith("QtWidgets") || widgetsHeaders.contains(angleInclude);
}

}  // namespace

namespace IncludeRules {

QString layerOf(const QString &pathUnderSrc)
{
    // Must be tested before the first-folder rule, which would give "index".
    if (pathUnderSrc.startsWith("index/sqlite/"))
        return "index/sqlite";
    const QString first = pathUnderSrc.section('/', 0, 0);
    // A path with no '/' lies in no layer, so "main.cpp" or a bare "client" gives "" even when the
    // word names a layer.
    return ranks().contains(first) && pathUnderSrc.contains('/') ? first : QString();
}

int rankOf(const QString &pathUnderSrc)
{
    const QString layer = layerOf(pathUnderSrc);
    // -1 for a path outside every layer, below platform's 0.
    return layer.isEmpty() ? -1 : ranks().value(layer);
}

QString upwardInclude(const QString &file, const QString &included)
{
    const QString from = layerOf(file);
    const QString to = layerOf(included);
    // An include where either side lies outside the layers, or both share one, is left to the
    // other rules.
    if (from.isEmpty() || to.isEmpty() || from == to)
        return {};
    const int fromRank = ranks().value(from);
    const int toRank = ranks().value(to);
    // For example, index/sqlite/FMDatabase.cpp (rank 2) including index/TXDatabaseWrapper.h (rank
    // 3) is refused; the reverse passes.
    if (toRank > fromRank)
        return QString("%1 includes %2, a higher layer (%3)").arg(file, included, to);
    // Two different layers of equal rank occur only among the programs.
    if (toRank == fromRank)
        return QString("%1 includes %2 of another program").arg(file, included);
    return {};
}

QString clientFeatureReach(const QString &file, const QString &included)
{
    const QString from = clientFolderOf(file);
    const QString to = clientFolderOf(included);
    if (from.isEmpty() || to.isEmpty() || from == to || clientSharedFolders().contains(from) ||
        clientSharedFolders().contains(to))
        return {};
    return QString("%1 includes %2 of another client feature (%3); what features share "
                   "belongs in client/common")
        .arg(file, included, to);
}

QString toolInclude(const QString &file, const QString &included, bool besideFile)
{
    // The first folder of the file's path under tools/, such as "txruvo".
    const QString tool = file.section('/', 0, 0);
    // A name with no folder is allowed only when the caller found it beside the file.
    if (!included.contains('/'))
        return besideFile ? QString() : QString("%1 includes \"%2\", which names no folder").arg(file, included);
    const QString layer = layerOf(included);
    // Outside src/'s layers the include must name the file's own tool folder: txruvo/main.cpp may
    // include txruvo/DriveLayout.h, webservice/Server.cpp may not.
    if (layer.isEmpty()) {
        if (included.section('/', 0, 0) == tool)
            return {};
        return QString("%1 includes %2, neither its own tool's nor a layer of src/").arg(file, included);
    }
    // Only layers ranked above session are refused, which are desktop and the programs; the
    // screenshot tool skips this limit.
    if (tool != screenshotTool() && ranks().value(layer) > ranks().value("session"))
        return QString("%1 includes %2: a stand-in reaches no higher than the session layer").arg(file, included);
    return {};
}

QStringList engineRoomsOf(const QString &readme)
{
    // Matches table rows whose first cell is a lowercase folder in backticks ending in a slash,
    // such as "| `drive/` |"; a "| `main.cpp` |" row does not match and is skipped, so the list
    // keeps the table's row order.
    static const QRegularExpression row(QStringLiteral(R"(^\|\s*`([a-z]+)/`\s*\|)"),
                                        QRegularExpression::MultilineOption);
    QStringList rooms;
    for (auto match = row.globalMatch(readme); match.hasNext();)
        rooms.append(match.next().captured(1));
    return rooms;
}

QString engineRoomInclude(const QString &file, const QString &included, const QStringList &rooms)
{
    const QString engine = QStringLiteral("txruvo");
    const QStringList from = file.split('/');
    const QStringList to = included.split('/');
    // Only includes between two engine files are checked; to.size() < 3 lets a header lying
    // directly under txruvo/ through.
    if (from.first() != engine || to.first() != engine || to.size() < 3)
        return {};
    const qsizetype target = rooms.indexOf(to.at(1));
    if (target < 0)
        return QString("%1 includes %2, in a folder the engine's rooms table does not list").arg(file, included);
    // A file directly under txruvo/ sits above every room, but its target was still checked to be
    // a listed room.
    if (from.size() < 3)
        return {};  // main.cpp
    const qsizetype room = rooms.indexOf(from.at(1));
    if (room < 0)
        return QString("%1 lies in a folder the engine's rooms table does not list").arg(file);
    // Rooms are listed top first, so a higher index is further down: with run, drive, operations,
    // drive (1) may include run (0) but not operations (2).
    if (target > room)
        return QString("%1 includes %2: the room %3 uses only the rooms listed above it")
            .arg(file, included, from.at(1));
    return {};
}

QString widgetsInTool(const QString &file, const QString &angleInclude, const QSet<QString> &widgetsHeaders)
{
    if (file.section('/', 0, 0) == screenshotTool() || !isWidgetsHeader(angleInclude, widgetsHeaders))
        return {};
    return QString("%1 includes the widget header <%2>; only the screenshot tool shows windows")
        .arg(file, angleInclude);
}

QString internalFromOutside(const QString &file, const QString &included)
{
    // An include passes when no folder in its path is named internal, or when both paths share a
    // layer: common/texts including common/proxy/internal passes because both lie in common.
    if (!included.split('/').contains("internal") || layerOf(file) == layerOf(included))
        return {};
    return QString("%1 includes %2, internal to the layer %3").arg(file, included, layerOf(included));
}

QString commonFolderInclude(const QString &file, const QString &included, const QStringList &order)
{
    const QString from = commonFolderOf(file);
    const QString to = commonFolderOf(included);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return {};
    const qsizetype fromRow = order.indexOf(from);
    const qsizetype toRow = order.indexOf(to);
    // A folder missing from order is named in the reason, the file's own folder before the
    // target's.
    if (fromRow < 0 || toRow < 0)
        return QString("%1 includes %2, and the layout table does not list common/%3/")
            .arg(file, included, fromRow < 0 ? from : to);
    // A higher row is further down the table: with texts, utility, transfer, files, utility (1)
    // may not include transfer (2).
    if (toRow > fromRow)
        return QString("%1 includes %2: common/%3/ is listed below common/%4/, which includes only the folders "
                       "listed above it")
            .arg(file, included, to, from);
    return {};
}

QString widgetsOutsideViews(const QString &file, const QString &angleInclude, const QSet<QString> &widgetsHeaders)
{
    if (!isWidgetsHeader(angleInclude, widgetsHeaders))
        return {};
    const QStringList parts = file.split('/');
    // A component named widgets or views at any depth of the path is enough.
    if (parts.contains("widgets") || parts.contains("views"))
        return {};
    // Any main.cpp whose first folder has the programs' rank passes, so monitor/main.cpp does
    // while desktop/main.cpp (rank 6) does not.
    const bool programMain =
        parts.size() >= 2 && parts.last() == "main.cpp" && ranks().value(parts.first(), -1) == programRank;
    if (programMain)
        return {};
    return QString("%1 includes the widget header <%2> outside a widgets or views folder").arg(file, angleInclude);
}

}  // namespace IncludeRules
