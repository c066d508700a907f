#include "txruvo/lines/ListFile.h"
#include "txruvo/lines/ListPieces.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

std::optional<ListFile> readList(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("list"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return std::nullopt;
    file.close();
    QString error;
    return ListFile::read(path, &error);
}

// Lines are views into the list's own bytes, decoded when asked: they must
// stay whole when the list is handed on, skip empty lines, and keep a line
// that is not UTF-8 (marked) without letting it swallow its neighbours.
TEST(ListFileTest, LinesSurviveTheListBeingMovedAndBadOnesAreMarked)
{
    QTemporaryDir dir;
    std::optional<ListFile> read = readList(dir, "/a/b.txt\n\n/caf\xc3\xa9\n/bad\xff\xfe\n/last");
    ASSERT_TRUE(read);
    const ListFile list = std::move(*read);
    read.reset();

    const QStringList expected = {"/a/b.txt", QString::fromUtf8("/caf\xc3\xa9"), QString::fromUtf8("/bad\xff\xfe"),
                                  "/last"};
    ASSERT_EQ(list.entries().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.entries().at(i).text(), expected.at(i)) << i;
        EXPECT_EQ(list.entries().at(i).isValidUtf8(), i != 2) << i;
    }
}

TEST(ListFileTest, EmptyAndMissingLists)
{
    QTemporaryDir dir;
    const std::optional<ListFile> empty = readList(dir, "\n\n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries().isEmpty());

    QString error;
    EXPECT_FALSE(ListFile::read(dir.filePath(QStringLiteral("none")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The threads of a run share the list by pieces: every line in exactly one, in
// list order; a small folder whole; a few large folders in enough pieces for
// every thread; and the lines of one item, in whatever letter case, together.
TEST(ListFileTest, PiecesKeepEachItemOnOneThreadAndShareLargeFolders)
{
    QByteArray content;
    for (int i = 0; i < 2000; ++i)
        content += QStringLiteral("/big%1/f%2.txt\n").arg(i % 2).arg(i).toUtf8();
    for (int i = 0; i < 10; ++i)
        content += QStringLiteral("/small/s%1\n").arg(i).toUtf8();
    const QByteArrayList sameItem = {"/big0/Report.txt", "/big0/report.txt", "/big0/REPORT.TXT",
                                     "/big1/\xc3\x89t\xc3\xa9.txt", "/big1/\xc3\xa9t\xc3\xa9.txt"};
    for (const QByteArray &line : sameItem)
        content += line + '\n';
    QTemporaryDir dir;
    const std::optional<ListFile> list = readList(dir, content);
    ASSERT_TRUE(list);

    const int threads = 4;
    const QList<QList<qsizetype>> pieces = ListPieces::deal(list->entries(), threads);
    QList<int> pieceOf(list->entries().size(), -1);
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        EXPECT_TRUE(std::is_sorted(pieces.at(p).cbegin(), pieces.at(p).cend())) << p;
        if (p > 0) {
            EXPECT_GE(pieces.at(p - 1).size(), pieces.at(p).size());
        }
        QSet<QByteArrayView> folders;
        for (const qsizetype index : pieces.at(p)) {
            ASSERT_EQ(pieceOf.at(index), -1) << index;
            pieceOf[index] = int(p);
            const QByteArrayView line = list->entries().at(index).bytes;
            folders.insert(line.first(line.lastIndexOf('/')));
        }
        EXPECT_EQ(folders.size(), 1) << p;
    }
    EXPECT_EQ(pieceOf.count(-1), 0);
    // Two folders of about 1,000 lines are shared by the four threads in pieces no larger than
    // a quarter of a thread's share; the small folder is one piece.
    EXPECT_GE(pieces.size(), threads * 2);
    EXPECT_LE(pieces.first().size(), 2 * (list->entries().size() / (threads * 4) + 1));
    EXPECT_EQ(pieces.last().size(), 10);
    const auto indexOf = [&](const QByteArray &line) {
        for (qsizetype i = 0; i < list->entries().size(); ++i)
            if (list->entries().at(i).bytes == line)
                return i;
        return qsizetype(-1);
    };
    EXPECT_EQ(pieceOf.at(indexOf(sameItem.at(0))), pieceOf.at(indexOf(sameItem.at(1))));
    EXPECT_EQ(pieceOf.at(indexOf(sameItem.at(0))), pieceOf.at(indexOf(sameItem.at(2))));
    EXPECT_EQ(pieceOf.at(indexOf(sameItem.at(3))), pieceOf.at(indexOf(sameItem.at(4))));

    // One thread, or a list within one piece, leaves each folder whole.
    for (const int few : {1, 0})
        EXPECT_EQ(ListPieces::deal(readList(dir, "/a/1\n/b/1\n/a/2\n")->entries(), few),
                  (QList<QList<qsizetype>>{{0, 2}, {1}}));
}

}  // namespace
