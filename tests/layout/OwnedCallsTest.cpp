#include "OwnedCalls.h"
#include "SourceTexts.h"

#include <gtest/gtest.h>

namespace {

const QList<OwnedCalls::Owned> kOwned{
    {"the kind of file system", R"(\b(?:f?statv?fs(?:64)?\s*\(|f_type\b))", {"platform/FileSystemKind.cpp"}},
    {"whose a file is", R"(\bst_uid\b)", {"platform/OwnFile.cpp"}},
};

TEST(OwnedCalls, CheckerFindsASecondProbeOfADrivesTraitsAndASecondOwnFileRule)
{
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
    const QMap<QString, QStringList> expected{
        {"the kind of file system", {"engine/Kind.cpp", "session/Walk.cpp", "tools/txruvo/DriveProbe.cpp"}},
        {"whose a file is", {"index/Mine.cpp"}},
    };
    EXPECT_EQ(OwnedCalls::spelledOutsideOwners(sources, kOwned), expected);
}

TEST(OwnedCalls, EachOwnedFactIsReadByItsOwnersAlone)
{
    const auto outside = OwnedCalls::spelledOutsideOwners(sourceTexts(), OwnedCalls::ofTheTree());
    for (auto fact = outside.cbegin(); fact != outside.cend(); ++fact) {
        ADD_FAILURE() << fact.key().toStdString() << " is read outside its owner modules, in "
                      << fact.value().join(", ").toStdString() << "; ask the owner";
    }
}

}  // namespace
