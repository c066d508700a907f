/*
 * Builds the table of selection-file cases for parametrized tests. Each case carries the bytes of
 * a backup set and a Time Machine list, a shape for how they sit on disk, and the expected values.
 * arrange writes both files, then, by shape, hands the list to another user, replaces one file
 * with a link to an ".own" copy, or leaves a dangling link.
 */
#include "support/SelectionCases.h"

#include "support/OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QByteArray listOf(const QStringList &paths)
{
    // A plist array of strings with each path HTML-escaped; for example {"/a&b"} gives
    // "<array><string>/a&amp;b</string></array>", and an empty list gives an empty array.
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (const QString &path : paths)
        bytes += "<string>" + path.toHtmlEscaped().toUtf8() + "</string>";
    return bytes + "</array></plist>\n";
}

// A plist stopped in the middle of an element, so it cannot be read as a whole document.
const QByteArray kCut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<stri";

void writeFile(const QString &path, const QByteArray &bytes)
{
    ::unlink(QFile::encodeName(path).constData());  // a link too, pointing anywhere or nowhere
    // Empty bytes mean the file must not exist: it stays removed, which leaves its path free for a
    // link.
    if (bytes.isEmpty())
        return;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

void SelectionCase::arrange(const QString &setFile, const QString &timeMachineList) const
{
    // The links' targets are the user's own sound lists, beside the files.
    const QString linked = shape == Shape::LinkedSet ? setFile : timeMachineList;
    // Cleared for every shape, so a target left by an earlier case never lingers.
    QFile::remove(linked + ".own");
    writeFile(setFile, shape == Shape::LinkedSet ? QByteArray() : set);
    // The linked and dangling list shapes leave the list path empty for the link made below, just
    // as the linked set does for the set.
    writeFile(timeMachineList, shape == Shape::LinkedList || shape == Shape::DanglingList ? QByteArray() : timeMachine);
    switch (shape) {
    case Shape::Files:
        return;
    case Shape::ForeignList:
        ASSERT_TRUE(OtherUser::available()) << "a list of another user's needs root, as CI runs";
        // Owner and group both become the other user's id, which needs the root check just above.
        ASSERT_EQ(::chown(QFile::encodeName(timeMachineList).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        return;
    case Shape::LinkedSet:
    case Shape::LinkedList:
        writeFile(linked + ".own", shape == Shape::LinkedSet ? set : timeMachine);
        // The link takes the file's own path and points at the ".own" copy that holds the real
        // content.
        ASSERT_TRUE(QFile::link(linked + ".own", linked));
        return;
    case Shape::DanglingList:
        // Points at a ".nowhere" name that arrange never creates, so the link resolves to nothing.
        ASSERT_TRUE(QFile::link(timeMachineList + ".nowhere", timeMachineList));
        return;
    }
}

std::vector<SelectionCase> selectionCases(const QString &setFile, const QString &timeMachineList,
                                          const QString &setPath, const QString &listPath)
{
    using Shape = SelectionCase::Shape;
    const QByteArray set = listOf({setPath});
    const QByteArray list = listOf({listPath});
    const QString listLink = "a link stands in the place of " + timeMachineList;
    // Each entry gives a description, set bytes, list bytes and a shape, then the expected values.
    // For example, "an empty set" pairs an empty array with no list bytes, so arrange removes the
    // list file and writes none.
    return {
        {"a cut set", kCut, list, Shape::Files, "The backup set cannot be read: " + setFile, {}, {}},
        {"a cut Time Machine list",
         set,
         kCut,
         Shape::Files,
         "The Time Machine list cannot be read: " + timeMachineList,
         {},
         {}},
        {"a Time Machine list of another user's",
         set,
         list,
         Shape::ForeignList,
         {},
         {setPath},
         timeMachineList + " belongs to another user"},
        {"a link in the set's place",
         set,
         list,
         Shape::LinkedSet,
         "The backup set cannot be read: a link stands in the place of " + setFile,
         {},
         {}},
        {"a link in the Time Machine list's place", set, list, Shape::LinkedList, {}, {setPath}, listLink},
        {"a dangling link in the Time Machine list's place", set, list, Shape::DanglingList, {}, {setPath}, listLink},
        {"an empty set", listOf({}), {}, Shape::Files, {}, {}, {}},
        {"a sound set and list", set, list, Shape::Files, {}, {setPath, listPath}, {}},
    };
}
