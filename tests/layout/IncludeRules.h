#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The include rules of the source tree, as a checker the tests run over src/.
// Layers, lower to higher: platform, common, index/sqlite, index, engine, session,
// desktop (what more than one program shows), then the programs (client, monitor,
// uninstaller), which never include each other. Inside the client, a feature folder
// (client/backup, client/browser, ...) reaches only client/shell, client/common and itself.
namespace IncludeRules {

// The layer a path under src/ belongs to ("index/sqlite/FMDatabase.h" -> "index/sqlite"),
// or "" for a path outside every layer.
QString layerOf(const QString &pathUnderSrc);

// The rank of that layer (0 for platform, higher up the stack), or -1 outside every layer.
int rankOf(const QString &pathUnderSrc);

// Why a file may not include the other ("" when it may). Both paths are under src/.
QString upwardInclude(const QString &file, const QString &included);

// Why a client file may not include another client file ("" when it may): a feature folder
// of the client includes only its own files, client/shell and client/common.
QString clientFeatureReach(const QString &file, const QString &included);

// Why a file of tools/ may not include the other ("" when it may); the file's path is under
// tools/, the included one as written. A stand-in (txruvo, webservice, daemon, msgsend)
// stands for a program outside the product: it includes its own headers and the layers up
// to the session layer, never the desktop layer or a program. The screenshot tool pictures
// the programs' windows and may include every layer. A name without a folder is a header
// beside the file (besideFile tells whether it is there).
QString toolInclude(const QString &file, const QString &included, bool besideFile);

// The engine stand-in's rooms (run, drive, ...), top first, as the rooms table at the head of
// its README lists them: the folders named there ("`drive/`"), in their order.
QStringList engineRoomsOf(const QString &readme);

// Why a file of the engine stand-in may not include the other ("" when it may): a room uses only
// the rooms listed above it in `rooms`, and every folder of the engine is a room of the table.
// The file's path is under tools/ ("txruvo/drive/Drive.cpp"), the included one as written;
// main.cpp, above every room, uses them all.
QString engineRoomInclude(const QString &file, const QString &included, const QStringList &rooms);

// Why a file of tools/ may not include a Qt Widgets header ("" when it may): only the
// screenshot tool shows windows.
QString widgetsInTool(const QString &file, const QString &angleInclude, const QSet<QString> &widgetsHeaders);

// Why a file may not include a header kept in a folder named "internal" ("" when
// it may): such headers are their layer's own and are not reached from another layer.
QString internalFromOutside(const QString &file, const QString &included);

// Why a file may not include a Qt Widgets header ("" when it may): widgets belong in
// folders named "widgets" or "views" and in the programs' own main.cpp.
QString widgetsOutsideViews(const QString &file, const QString &angleInclude, const QSet<QString> &widgetsHeaders);

// A circle of includes among the concept folders of common/ (common/account, common/utility, ...).
struct FolderCircle
{
    QString path;         // "account → utility → account", starting at its first folder by name
    QStringList because;  // for each step, the includes that make it: "account → utility: common/account/User.h
                          // includes common/utility/Guarded.h"
};

// The circles among the concept folders of common/, from the includes of each file (paths under
// src/; files and includes outside common/ and includes inside one folder count for nothing).
// Every include between two folders that lies on a circle shows in at least one of them: each is
// the shortest circle through one such step. Sorted by path; none when the folders form a one-way order.
QList<FolderCircle> commonFolderCircles(const QMap<QString, QStringList> &includesOfFile);

}  // namespace IncludeRules
