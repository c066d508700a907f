#pragma once

#include "txruvo/lines/ListFile.h"

#include <QList>

// Deals a list's entries into pieces for the threads of a run: the entries of
// each folder in list order, and those of a folder larger than a piece (a
// quarter of a thread's share, at least kMinPieceLines) dealt by name into
// several, so that a list of a few large folders keeps every thread busy. The
// lines of one item share a piece whatever letter case they give its name (a
// drive that folds case stores them as one item). Largest piece first, so
// that the last pieces taken are small and the threads end about together.
class ListPieces
{
public:
    static constexpr qsizetype kMinPieceLines = 64;

    // Each piece holds indexes into `entries`.
    static QList<QList<qsizetype>> deal(const QList<ListEntry> &entries, int threads);
};
