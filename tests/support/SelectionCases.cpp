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
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (const QString &path : paths)
        bytes += "<string>" + path.toHtmlEscaped().toUtf8() + "</string>";
    return bytes + "</array></plist>\n";
}

const QByteArray kCut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<stri";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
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
    writeFile(setFile, set);
    writeFile(timeMachineList, timeMachine);
    if (!foreignList)
        return;
    ASSERT_TRUE(OtherUser::available()) << "a list of another user's needs root, as CI runs";
    ASSERT_EQ(::chown(QFile::encodeName(timeMachineList).constData(), OtherUser::kUid, OtherUser::kUid), 0);
}

std::vector<SelectionCase> selectionCases(const QString &setFile, const QString &timeMachineList,
                                          const QString &setPath, const QString &listPath)
{
    const QByteArray set = listOf({setPath});
    const QByteArray list = listOf({listPath});
    return {
        {"a cut set", kCut, list, false, "The backup set cannot be read: " + setFile, {}},
        {"a cut Time Machine list", set, kCut, false, "The Time Machine list cannot be read: " + timeMachineList, {}},
        {"a Time Machine list of another user's", set, list, true, {}, {setPath}},
        {"an empty set", listOf({}), {}, false, {}, {}},
        {"a sound set and list", set, list, false, {}, {setPath, listPath}},
    };
}
