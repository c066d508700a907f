#pragma once

#include "index/TXDatabaseWrapper.h"
#include "index/journals/JournalMergeLock.h"

#include <QString>

#include <atomic>
#include <optional>

// Builds a user's index anew in "<user>_reindex.qlenc" of the index folder,
// in one transaction, and then puts it in the place of "<user>.qlenc". The
// main index stays whole and readable throughout: it is replaced in one step
// of the database library, never file by file, so neither a reader that has
// it open nor a process killed midway sees half of either. From its start to
// that step it holds the user's merge lock: a merge committed meanwhile would
// be lost in the swap, so the journals of every program (the client, the
// backup daemon) wait, and go into the rebuilt index as soon as it is in
// place, merged by the rebuild itself: no gate waits on them meanwhile.
class ReindexBuilder
{
public:
    ReindexBuilder(QString indexFolder, QString userName, IndexTimings timings = {});
    // What a rebuild killed midway left in the index folder (its re-index database) is removed, when no
    // merge or rebuild of the user's index runs now (the merge lock); else it waits for the next look.
    static void clearLeftovers(const QString &indexFolder, const QString &userName);
    // An unfinished rebuild is abandoned.
    ~ReindexBuilder();
    ReindexBuilder(const ReindexBuilder &) = delete;
    ReindexBuilder &operator=(const ReindexBuilder &) = delete;

    // Waits until no merge or other rebuild of the user's index runs (the
    // merge lock), then clears what an interrupted rebuild left and opens a
    // fresh re-index database with its tables. False, with the reason, when
    // it cannot.
    bool start(QString *error);
    // Not owned; once it is set, a wait for the merge lock gives up (start fails).
    void stopWaitingWhen(const std::atomic<bool> *stop) { mStop = stop; }
    // Adds one file to its folder.
    // The files of one folder are held until another folder's file comes, so
    // a listing sorted by folder needs memory for one folder at a time; a
    // folder that comes back later is added to.
    void addFile(const QString &folderKey, const IndexRows::FileValues &file);
    // Writes what is held, commits and replaces the main index. False, with
    // the reason, when the main index could not be replaced; it is then kept.
    bool finish(QString *error);
    // Drops the re-index database; the main index stays as it was.
    void abandon();

    // The most files held at once, for the benchmark.
    qsizetype largestHeldFolder() const { return mLargestHeldFolder; }

private:
    void writeHeldFolder();
    // Takes the user's merge lock, waiting while a merge holds it.
    bool holdMerges(QString *error);
    bool replaceMainIndex(QString *error);
    // Merges the journals that waited into the index now in place.
    void takeInJournals();
    // Renames the rebuilt file over a damaged main index; false when it cannot.
    bool replaceDamagedIndex();
    QString databasePath(const QString &name) const;

    QString mIndexFolder;
    QString mUserName;
    IndexTimings mTimings;
    TXDatabaseWrapper mReindex;
    std::optional<JournalMergeLock> mMergesHeld;
    const std::atomic<bool> *mStop = nullptr;
    bool mOpen = false;
    QString mHeldFolder;
    QList<IndexRows::FileValues> mHeldFiles;
    qsizetype mLargestHeldFolder = 0;
    std::optional<QString> mUnlistedAtStart;  // the note of a writer that died, as the rebuild found it
};
