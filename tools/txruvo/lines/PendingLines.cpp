/*
 * Packs element lines end to end in one buffer, recording each line's start, totals place and end;
 * at() answers the halves as views.
 */
#include "txruvo/lines/PendingLines.h"

void PendingLines::add(const ProgressLine &line, ProgressLine::Kind kind, quint64 skippedBytes)
{
    // Only the batch's first line sets the time, so the hold counts from the oldest waiting line.
    if (mLines.empty())
        mFirstAddedAt = std::chrono::steady_clock::now();
    const qsizetype start = mText.size();
    const qsizetype totalsAt = line.appendElementWithoutTotals(mText, kind);
    mLines.push_back({start, totalsAt, mText.size(), line.percent, skippedBytes});
}

void PendingLines::clear()
{
    mText.truncate(0);  // keeps its room for the next lines
    mLines.clear();
}

PendingLines::Line PendingLines::at(qsizetype index) const
{
    const Place &place = mLines[size_t(index)];
    const QByteArrayView text(mText);
    return {text.sliced(place.start, place.totalsAt - place.start),
            text.sliced(place.totalsAt, place.end - place.totalsAt), place.percent, place.skippedBytes};
}
