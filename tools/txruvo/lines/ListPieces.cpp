/*
 * Groups the list's entries by the folder part of each line, in order of first appearance. It then
 * splits each folder into pieces by a case-folded hash of the name and sorts the pieces by size.
 * The pieces hold entry indexes, so the list itself is neither copied nor decoded, except for
 * names in folders that are split.
 */
#include "txruvo/lines/ListPieces.h"

#include <QHash>
#include <QString>

#include <algorithm>

namespace {

// The folder part of a list line.
QByteArrayView folderOf(QByteArrayView line) { return line.first(std::max<qsizetype>(line.lastIndexOf('/'), 0)); }

// Which of a folder's `pieces` a line goes to: by its name with letter case folded.
qsizetype pieceOf(QByteArrayView line, qsizetype pieces)
{
    // A single piece needs no hash, so folders that fit in one piece decode nothing.
    if (pieces == 1)
        return 0;
    // lastIndexOf gives -1 for a line without '/', so the whole line is the name.
    const QByteArrayView name = line.sliced(line.lastIndexOf('/') + 1);
    // The hash spreads names unevenly: a piece may get more than pieceLines entries or none, and
    // empty ones are dropped below.
    return qsizetype(qHash(QString::fromUtf8(name).toCaseFolded()) % size_t(pieces));
}

}  // namespace

QList<QList<qsizetype>> ListPieces::deal(const QList<ListEntry> &entries, int threads)
{
    // The entries of each folder, folders in the order they first appear.
    QHash<QByteArrayView, qsizetype> folderIndex;
    QList<QList<qsizetype>> folders;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Lines without '/' share the empty folder.
        const QByteArrayView folder = folderOf(entries.at(i).bytes);
        const auto known = folderIndex.constFind(folder);
        if (known != folderIndex.cend()) {
            folders[known.value()] << i;
        } else {
            folderIndex.insert(folder, folders.size());
            folders << QList<qsizetype>{i};
        }
    }
    // For 10000 entries and 4 threads: 10000 / 16 + 1 = 626 lines per piece; for 100 entries the
    // floor of 64 holds. A thread count below 1 counts as 1.
    const qsizetype pieceLines = std::max(kMinPieceLines, entries.size() / (qsizetype(std::max(threads, 1)) * 4) + 1);
    QList<QList<qsizetype>> pieces;
    for (const QList<qsizetype> &folder : std::as_const(folders)) {
        // Ceiling division: a 1300-entry folder with 626-line pieces is dealt into 3.
        const qsizetype count = (folder.size() + pieceLines - 1) / pieceLines;
        QList<QList<qsizetype>> dealt(count);
        for (const qsizetype index : folder)
            dealt[pieceOf(entries.at(index).bytes, count)] << index;
        for (QList<qsizetype> &piece : dealt) {
            if (!piece.isEmpty())
                pieces << std::move(piece);
        }
    }
    // stable_sort keeps folder order among pieces of equal size.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const QList<qsizetype> &a, const QList<qsizetype> &b) { return a.size() > b.size(); });
    return pieces;
}
