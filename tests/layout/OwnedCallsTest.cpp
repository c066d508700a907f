/*
 * Checks the text rules of OwnedCalls against small source maps built by hand and against the
 * whole tree. The first and third tests use kOwned, a two-fact table, to test the checker itself.
 * The second plants one form at a time in a module that owns nothing and runs the tree's own table
 * over it. The last test runs that table over sourceTexts() and reports every finding. The stale
 * checks and the outside checks are separate calls, so one source map can pass one check and fail
 * the other.
 */
#include "OwnedCalls.h"
#include "SourceTexts.h"

#include <gtest/gtest.h>

namespace {

// Each entry has one owner and the default In::Code. The first pattern needs an opening bracket
// after statfs, fstatfs, statvfs or their 64 forms, so a bare name such as a struct tag does not
// count, while f_type counts as a whole word alone. With \b on both sides of f_type, "f_types"
// misses.
const QList<OwnedCalls::Owned> kOwned{
    {"the kind of file system", R"(\b(?:f?statv?fs(?:64)?\s*\(|f_type\b))", {"platform/FileSystemKind.cpp"}},
    {"whose a file is", R"(\bst_uid\b)", {"platform/OwnFile.cpp"}},
};

// Calls in owner files are not reported. Each planted call outside the owners is reported, whether
// it goes by path (statfs), by descriptor (fstatfs) or only reads f_type.
TEST(OwnedCalls, CheckerFindsASecondProbeOfADrivesTraitsAndASecondOwnFileRule)
{
    // client/Other.cpp must yield nothing. "statfs(2)" would match the pattern, so comments must
    // be gone before matching. "myStatfsCache" fails at the capital S and at \b. "f_types" fails
    // at the closing \b. The literal "st_uid" is emptied, because the rule looks In::Code.
    const QMap<QString, QString> sources{
        {"platform/FileSystemKind.cpp", "struct statfs info{}; ::fstatfs(fd, &info); return info.f_type;"},
        {"platform/OwnFile.cpp", "return status.st_uid == ::geteuid();"},
        // A second probe of a drive's kind, by path or on a descriptor, or only its type read.
        {"tools/txruvo/DriveProbe.cpp", "if (::statfs(path, &info) == 0) return;"},
        {"session/Walk.cpp", "::fstatfs(fd, &info);"},
        {"engine/Kind.cpp", "switch (info.f_type) {}"},
        // A second rule of whose a file is.
        {"index/Mine.cpp", "return st.st_uid == uid && st.st_nlink == 1;"},
        // Not a call: a comment, a longer name, a string.
        {"client/Other.cpp", "// statfs(2) tells the kind\nmyStatfsCache(); f_types = 1; log(\"st_uid\");"},
    };
    // EXPECT_EQ compares whole maps and lists, so the checker must list each fact's paths in
    // exactly this order, sorted by path, and no other fact or file may appear.
    const QMap<QString, QStringList> expected{
        {"the kind of file system", {"engine/Kind.cpp", "session/Walk.cpp", "tools/txruvo/DriveProbe.cpp"}},
        {"whose a file is", {"index/Mine.cpp"}},
    };
    EXPECT_EQ(OwnedCalls::spelledOutsideOwners(sources, kOwned), expected);
}

// Each planted door, spelled in a module that owns nothing, is caught by the tree's own rules; the
// sound forms beside them (a call of the owner, a rename that may replace, a user's text) are not.
// The engine's phrases are those its reader spells in the tree.
TEST(OwnedCalls, TheTreesRulesCatchEachPlantedForm)
{
    // One planted source, the fact it must raise, and the path it is planted at.
    struct Case
    {
        const char *source;
        // With an empty fact, the planted source must raise no fact at all.
        const char *fact;                          // "" for none
        // A module that owns nothing. A case overrides this only to show an allowance bound to a
        // path start.
        const char *path = "session/Planted.cpp";  // where it is planted
    };
    // Each fact here must equal a fact name of ofTheTree() exactly, because it is compared with
    // the keys of the result. The mount-table paths raise "the mount table", but setmntent raises
    // "the kind of file system". The brand's display name is flagged in session/ and passes in its
    // own module. In that same module a brand folder path is still flagged, because the allowance
    // takes out only the display text.
    const Case cases[] = {
        {"QStorageInfo(path).fileSystemType() == \"exfat\";", "the kind of file system"},
        {"::syscall(SYS_fstatfs, fd, &info);", "the kind of file system"},
        {"FILE *table = ::setmntent(tablePath, \"r\");", "the kind of file system"},
        {"QFile table(QStringLiteral(\"/proc/self/mountinfo\"));", "the mount table"},
        {"QFile table(\"/etc/mtab\");", "the mount table"},
        {"return info.stx_uid == ::geteuid();", "whose a file is"},
        {"return QFileInfo(path).ownerId() == ::geteuid();", "whose a file is"},
        {"return QFileInfo(path).owner() == qEnvironmentVariable(\"USER\");", "whose a file is"},
        {"const QFileInfo info(path);\n    return info.owner() != userName;", "whose a file is"},
        {"::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1);", "a file placed without replacing another"},
        {"if (::link(from, to) != 0) return false;\n    ::unlink(from);", "a file placed without replacing another"},
        {"if (QFile::exists(to)) return false;\n    return QFile::rename(from, to);",
         "a file placed without replacing another"},
        {"if (QFileInfo(to).exists()) return false; return QFile::rename(from, to);",
         "a file placed without replacing another"},
        {"if (::access(to, F_OK) == 0) return false;\n    return ::rename(from, to) == 0;",
         "a file placed without replacing another"},
        {"const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL, 0600);\n    ::close(claim);\n"
         "    return ::rename(from, to) == 0;",
         "a file placed without replacing another"},
        // Qt's own move that replaces nothing, and the looks it takes before a plain rename.
        {"return QFile::rename(journal, finished);", "a file placed without replacing another"},
        {"return QDir().rename(from, to);", "a file placed without replacing another"},
        {"if (QFile(to).exists()) return false;\n    return ::rename(from, to) == 0;",
         "a file placed without replacing another"},
        {"struct stat st {};\n    if (::lstat(to, &st) == 0) return false;\n    return ::rename(from, to) == 0;",
         "a file placed without replacing another"},
        {"if (::stat(to.constData(), &st) == 0) return false;\n"
         "    return std::rename(from.constData(), to.constData()) == 0;",
         "a file placed without replacing another"},
        {"if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return false;\n"
         "    return ::renameat(fromFd, from, toFd, to) == 0;",
         "a file placed without replacing another"},
        {"QFile claim(to);\n    if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;\n"
         "    claim.close();\n    return ::rename(from, to) == 0;",
         "a file placed without replacing another"},
        {"QFile table(QStringLiteral(\"/proc/thread-self/mountinfo\"));", "the mount table"},
        {"return QString(\"%1/%2/%3.ver/%4\").arg(root, computer, user, rest);", "the version folder's suffix"},
        {"return QString(\"%1/%2/%3.ver%4\").arg(root, computer, user, rest);", "the version folder's suffix"},
        {"return user + QStringLiteral(\".ver\");", "the version folder's suffix"},
        {"moves.append({source + \"_.chk\", destination + \"_.chk\"});", "the marker's suffix"},
        {"const QString prefix = oldName + \".qlvn\";", "the version slot's suffix"},
        {"return folder + \"/.txruvo-account-\" + user;", "the engine's own names"},
        {"return drive + QStringLiteral(\"TarnixVidezud/\") + user;", "the brand folders"},
        {"const QString brand = \"QuellonVidezud\";", "the brand folders"},
        {"return QStringLiteral(\"%1/TarnixVidezud\").arg(volume);", "the brand folders"},
        // A display use of the brand's name is allowed in its own module alone.
        {"const QString product = QStringLiteral(\"TarnixVidezudMac\");", "the brand folders"},
        {"return QStringLiteral(\"%1/TarnixVidezud\").arg(volume);", "the brand folders",
         "monitor/web/VersionCheck.cpp"},
        {"const QString product = QStringLiteral(\"TarnixVidezudMac\");", "", "monitor/web/VersionCheck.cpp"},
        {"date.toString(\"yyyy-MM-dd HH:mm:ss\") + \" +0000\";", "the journal time"},
        {"QDateTime::fromString(text, QStringLiteral(\"yyyy-MM-dd HH:mm:ss +0000\"));", "the journal time"},
        {"std::strftime(out, size, \"%Y-%m-%d %H:%M:%S +0000\", &utc);", "the journal time"},
        {"if (text.contains(\"account is under maintenance\")) return;", "the engine's words"},
        {"if (line.startsWith(QStringLiteral(\"IOERROR\"))) fail(line);", "the engine's words"},
        {"if (text.contains(\"No space left on device\")) full = true;", "the engine's words"},
        {"if (text.contains(\"not enough free space on device\")) full = true;", "the engine's words"},
        {"if (text.contains(\"[skipped-over limit]\")) overQuota = true;", "the engine's words"},
        {"const bool slow = text.contains(QLatin1String(\"Operation timed out\"));", "the engine's words"},
        {"if (text.contains(\"protocol version mismatch\")) old = true;", "the engine's words"},
        // Sound: the owners asked, a rename that may replace, a text for the user, another form.
        {"return StoredItemNames::versionName(name, slot) + JournalTime::of(seconds);", ""},
        {"if (::link(existing, link) != 0) return false;\n    std::rename(link, path); ::unlink(link);", ""},
        {"const QString alert = QStringLiteral(\"Your account is under maintenance. Try later.\");", ""},
        {"if (Posix::exists(from) && std::rename(from, to) != 0) return false;", ""},
        {"const int fd = ::open(draft, O_WRONLY | O_CREAT | O_EXCL, 0600);\n    ::rename(draft, path);", ""},
        {"return NoReplaceRename::renameNoReplace(journal, finished).isEmpty();", ""},
        {"if (QFile(from).exists()) return ::rename(from, to) == 0;", ""},
        {"if (::lstat(from, &st) == 0 && S_ISREG(st.st_mode)) return ::rename(from, to) == 0;", ""},
        {"QFile draft(temporary);\n    draft.open(QIODevice::WriteOnly | QIODevice::NewOnly);\n"
         "    return ::rename(temporary, path) == 0;",
         ""},
        {"QFile status(QStringLiteral(\"/proc/thread-self/status\"));", ""},
        {"if (files.owner() == UserFolderFiles::Owner::Own) return true;", ""},
        {"QLUtility::exists(x); log(\"/Videzud.dmg\", \"yyyy-MM-dd\", \".version\", \"Reason: %1\");", ""},
    };
    // The tree is read once; only the two engine sources are taken from it for each case.
    const QMap<QString, QString> tree = sourceTexts();
    // Each case gets a fresh map, so no case can hide another's finding.
    for (const Case &c : cases) {
        // The planted module beside the owners of the engine's words, which the rules read their phrases from.
        QMap<QString, QString> sources{{c.path, c.source}};
        // The engine's words are an OwnersPhrases rule whose phrases come from its owners'
        // literals. Without these two sources there would be no phrases, and none of the
        // engine's-words cases could be caught.
        for (const char *owner : {"engine/parsing/EngineErrorReading.h", "engine/parsing/EngineErrorReading.cpp"})
            sources.insert(owner, tree.value(owner));
        // The full table of the tree runs on each case, so a sound form that happens to match any
        // other rule also fails.
        const auto outside = OwnedCalls::spelledOutsideOwners(sources, OwnedCalls::ofTheTree());
        // Only the facts are compared, not the paths. Each case has a single planted path, so the
        // paths add nothing.
        const QStringList facts = outside.keys();
        // Streaming the source names the failing case among the many in the loop.
        EXPECT_EQ(facts, *c.fact ? QStringList{c.fact} : QStringList{}) << c.source;
    }
    // The engine writes its own words.
    EXPECT_TRUE(OwnedCalls::spelledOutsideOwners({{"tools/txruvo/lines/Lines.cpp", "write(\"IOERROR: [\");"}},
                                                 OwnedCalls::ofTheTree())
                    .isEmpty());
}

// An owner is stale when it no longer spells its fact, or when its file is gone.
TEST(OwnedCalls, AnOwnerThatNoLongerSpellsItsFactIsStale)
{
    // FileSystemKind.cpp now only calls a function, so no statfs call or f_type is left in it.
    // OwnFile.cpp still reads st_uid.
    const QMap<QString, QString> sources{
        {"platform/FileSystemKind.cpp", "return FileSystemKind::ofMount(fd);"},
        {"platform/OwnFile.cpp", "return status.st_uid == ::geteuid();"},
    };
    // Only the first fact is stale. OwnFile.cpp still spells st_uid.
    const QMap<QString, QStringList> stale{{"the kind of file system", {"platform/FileSystemKind.cpp"}}};
    // Both owners are present, but the first one spells nothing of its fact.
    EXPECT_EQ(OwnedCalls::ownersNotSpelling(sources, kOwned), stale);
    // The same result comes from a map in which FileSystemKind.cpp is missing altogether.
    EXPECT_EQ(OwnedCalls::ownersNotSpelling({{"platform/OwnFile.cpp", "st_uid"}}, kOwned), stale)
        << "an owner that is gone is stale too";
}

// Runs the tree's own table over every source text. Each fact spelled outside its owners, and each
// stale owner, becomes its own failure.
TEST(OwnedCalls, EachOwnedFactIsReadByItsOwnersAlone)
{
    // The whole tree, by path, as the other layout tests read it.
    const QMap<QString, QString> sources = sourceTexts();
    // A fact maps to the non-owner files that spell it. An empty map means the test passes.
    const auto outside = OwnedCalls::spelledOutsideOwners(sources, OwnedCalls::ofTheTree());
    // ADD_FAILURE does not stop the test, so every fact is reported in one run.
    for (auto fact = outside.cbegin(); fact != outside.cend(); ++fact) {
        ADD_FAILURE() << fact.key().toStdString() << " is spelled outside its owner modules, in "
                      << fact.value().join(", ").toStdString() << "; ask the owner";
    }
    // Checked even when the first loop has failed, so stale owners still show up.
    const auto stale = OwnedCalls::ownersNotSpelling(sources, OwnedCalls::ofTheTree());
    for (auto fact = stale.cbegin(); fact != stale.cend(); ++fact) {
        // The value lists the owner files and the key names the fact they no longer spell.
        ADD_FAILURE() << fact.value().join(", ").toStdString() << " no longer spell " << fact.key().toStdString()
                      << "; take them off its owners";
    }
}

}  // namespace
