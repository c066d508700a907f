/*
 * Tests the symbol rules with a fixed nm listing, then with nm run over every static library of
 * the build. The first test checks the parse, the objects each fact is asked by outside its owner,
 * and the detection of stale owners. The second turns every finding over the real build into a
 * test failure. Before it checks anything, it guards against a build it could not find or read.
 */
#include "OwnedSymbols.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Each planted object is caught by the tree's rules whatever its source spelled; the owners' own
// asks, and calls that ask nothing owned, are not.
TEST(OwnedSymbols, TheTreesRulesCatchEachPlantedObject)
{
    // Fourteen lines over nine distinct objects. The owners' own asks and the calls of unowned
    // symbols (renameat, rename, statx, QFile::remove, other QStorageInfo members) must not be
    // reported. The trailing spaces follow nm's posix format, and the pattern needs only "U" and a
    // word boundary.
    const QString nm = QStringLiteral(
        "src/platform/libtx_platform.a[FileSystemKind.cpp.o]: fstatfs U         \n"
        "src/platform/libtx_platform.a[NoReplaceRename.cpp.o]: renameat2 U         \n"
        "src/platform/libtx_platform.a[NoReplaceRename.cpp.o]: renameat U         \n"
        "src/index/libtx_index.a[unity_0_cxx.cxx.o]: _ZN5QFile6renameERK7QStringS2_ U         \n"
        "src/index/libtx_index.a[unity_0_cxx.cxx.o]: _ZN5QFile6removeERK7QString U         \n"
        "src/common/libtx_common.a[unity_3_cxx.cxx.o]: _ZN5QFile6renameERK7QString U         \n"
        "src/session/libtx_session.a[unity_1_cxx.cxx.o]: _ZN4QDir6renameERK7QStringS2_ U         \n"
        "src/session/libtx_session.a[unity_1_cxx.cxx.o]: rename U         \n"
        "tools/txruvo/libtx_txruvo.a[unity_2_cxx.cxx.o]: statvfs64 U         \n"
        "tools/txruvo/libtx_txruvo.a[unity_2_cxx.cxx.o]: statx U         \n"
        "src/engine/libtx_engine.a[unity_0_cxx.cxx.o]: getmntent_r U         \n"
        "src/desktop/libtx_desktop.a[unity_0_cxx.cxx.o]: _ZNK12QStorageInfo14fileSystemTypeEv U         \n"
        "src/desktop/libtx_desktop.a[unity_0_cxx.cxx.o]: _ZNK12QStorageInfo14bytesAvailableEv U         \n"
        "src/platform/libtx_platform.a[VolumeFacts.cpp.o]: _ZN12QStorageInfoC1ERK7QString U         \n");
    // Keys are the full object names with their library, and values are the sets of undefined
    // symbols.
    const QMap<QString, QSet<QString>> symbols = OwnedSymbols::undefinedSymbols(nm);
    // Nine objects, counting each library member once however many lines it has.
    ASSERT_EQ(symbols.size(), 9);
    // Within each fact, entries come in the order of the object's full path, and each names the
    // matched symbol alone.
    const QMap<QString, QStringList> expected{
        {"the kind of file system",
         {"src/desktop/libtx_desktop.a[unity_0_cxx.cxx.o] (_ZNK12QStorageInfo14fileSystemTypeEv)",
          "src/engine/libtx_engine.a[unity_0_cxx.cxx.o] (getmntent_r)",
          "tools/txruvo/libtx_txruvo.a[unity_2_cxx.cxx.o] (statvfs64)"}},
        {"a file placed without replacing another",
         {"src/common/libtx_common.a[unity_3_cxx.cxx.o] (_ZN5QFile6renameERK7QString)",
          "src/index/libtx_index.a[unity_0_cxx.cxx.o] (_ZN5QFile6renameERK7QStringS2_)",
          "src/session/libtx_session.a[unity_1_cxx.cxx.o] (_ZN4QDir6renameERK7QStringS2_)"}},
    };
    EXPECT_EQ(OwnedSymbols::askedOutsideOwners(symbols, OwnedSymbols::ofTheTree()), expected);
    // Both owners ask one of their symbols (fstatfs, renameat2), so nothing is stale.
    EXPECT_TRUE(OwnedSymbols::ownersNotAsking(symbols, OwnedSymbols::ofTheTree()).isEmpty());

    // An owner that asks nothing of its fact any more, or is gone, is stale.
    const QMap<QString, QSet<QString>> ownersMoved{{"src/platform/libtx_platform.a[FileSystemKind.cpp.o]", {"open"}},
                                                   {"src/platform/libtx_platform.a[NoReplace.cpp.o]", {"renameat2"}}};
    // Stale facts come back in the order of ofTheTree().
    EXPECT_EQ(OwnedSymbols::ownersNotAsking(ownersMoved, OwnedSymbols::ofTheTree()),
              (QStringList{"the kind of file system", "a file placed without replacing another"}));
}

// Every static library this build made of src/ and tools/, as nm reads its objects.
QString undefinedSymbolsOfTheBuild(int &libraries)
{
    // Collects every lib*.a found under the src and tools folders of TX_BUILD_TREE, at any depth.
    QStringList paths;
    for (const char *tree : {"/src", "/tools"}) {
        QDirIterator it(QString(TX_BUILD_TREE) + tree, {"lib*.a"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    // The count is given back on its own, so the caller can tell "no libraries found" from "nm
    // read nothing".
    libraries = int(paths.size());
    QProcess nm;
    // One nm run over all libraries. -A puts "library[member]" before each line, the form
    // undefinedSymbols parses, and -u keeps only undefined symbols.
    nm.start(QStringLiteral("nm"), QStringList{"-A", "-u", "--format=posix"} + paths);
    // Waits with no time limit. Any failure to start, a crash or a nonzero exit gives an empty
    // text, and the caller's size check then stops the test.
    if (!nm.waitForFinished(-1) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return {};
    return QString::fromUtf8(nm.readAllStandardOutput());
}

TEST(OwnedSymbols, EachOwnedFactIsAskedByItsOwnerAlone)
{
    // Set by undefinedSymbolsOfTheBuild before nm runs.
    int libraries = 0;
    const QMap<QString, QSet<QString>> symbols = OwnedSymbols::undefinedSymbols(undefinedSymbolsOfTheBuild(libraries));
    // Fewer than ten libraries means the build tree was not found. Without this check, the test
    // would pass with no objects read.
    ASSERT_GE(libraries, 10) << "the static libraries of this build are not under " << TX_BUILD_TREE;
    // The size counts objects, not symbols. Too few means nm failed or its output did not parse.
    ASSERT_GT(symbols.size(), 100) << "nm read no objects of the " << libraries << " libraries";
    const auto outside = OwnedSymbols::askedOutsideOwners(symbols, OwnedSymbols::ofTheTree());
    // Each fact is reported with every object outside its owner that asks it, and the symbols each
    // one asks.
    for (auto fact = outside.cbegin(); fact != outside.cend(); ++fact)
        ADD_FAILURE() << fact.key().toStdString() << " is asked outside its owner, by "
                      << fact.value().join("; ").toStdString() << "; ask the owner";
    // A stale owner is a failure too, so the table follows the code when an owner moves or is
    // renamed.
    for (const QString &fact : OwnedSymbols::ownersNotAsking(symbols, OwnedSymbols::ofTheTree()))
        ADD_FAILURE() << "the owner of " << fact.toStdString() << " no longer asks it; name its new owner";
}

}  // namespace
