/*
 * Answers version lookups and version lists through engine controllers made new for each request,
 * filled by the Fill function, with this object as their delegate. The search calls back on its
 * worker thread, and each callback is moved to the main thread through mMainThreadContext. There
 * answerOnce compares the calling controller with the one still held and gives the answer once. A
 * lookup answers with the first row of the first non-empty batch of the current search.
 */
#include "client/browser/versions/RuvoVersionSource.h"

#include "engine/controllers/RuvoSearchController.h"
#include "engine/controllers/RuvoVersionHistoryController.h"
#include "platform/MainThread.h"

RuvoVersionSource::RuvoVersionSource(Fill fill)
    : mFill(std::move(fill))
{}

RuvoVersionSource::~RuvoVersionSource() = default;

void RuvoVersionSource::lookUp(const QString &indexPath, std::function<void(const Lookup &)> done)
{
    // The old controller is replaced below, so its later answers no longer match mSearch and reach
    // nobody.
    mFirstRow.reset();
    mLookupDone = std::move(done);
    mSearch = std::make_shared<RuvoSearchController>();
    if (mFill)
        mFill(*mSearch);
    mSearch->setDelegate(this);
    // An empty key with the path as root and the ForPath operation asks for the record of that one
    // path.
    mSearch->setSearchKey(QString());
    mSearch->setPathRoot(indexPath);
    mSearch->setOpType(RuvoSearchController::ForPath);
    mSearch->startSearch();
}

void RuvoVersionSource::searchDidReceiveData(const IndexEntries &rows, RuvoSearchController *search)
{
    if (rows.isEmpty())
        return;
    // The row is copied into the task, so it outlives the batch handed in by the worker.
    const IndexEntry first = rows.first();
    MainThread::runInThreadOf(&mMainThreadContext, [this, search, first] {
        // Only the current search's first row counts; later batches change nothing.
        if (search == mSearch.get() && !mFirstRow)
            mFirstRow = first;
    });
}

void RuvoVersionSource::searchDidFinishSuccessfully(RuvoSearchController *search)
{
    // mFirstRow is read on the main thread when the answer is given; it is empty when no row came.
    MainThread::runInThreadOf(&mMainThreadContext, [this, search] { answerLookup(search, {mFirstRow, {}}); });
}

void RuvoVersionSource::searchDidFailWithError(const QString &error, RuvoSearchController *search)
{
    MainThread::runInThreadOf(&mMainThreadContext, [this, search, error] { answerLookup(search, {{}, error}); });
}

void RuvoVersionSource::searchDidCancel(RuvoSearchController *search)
{
    // Only a lookup replaced by another is cancelled, and that one answers nobody.
    MainThread::runInThreadOf(&mMainThreadContext, [this, search] { answerLookup(search, {}); });
}

template <class Controller, class Answer>
void RuvoVersionSource::answerOnce(Controller *controller, std::shared_ptr<Controller> &held,
                                   std::function<void(const Answer &)> &done, const Answer &answer)
{
    // A controller replaced since gets nobody's answer.
    if (controller != held.get())
        return;
    // The controller is inside this call (or its worker still holds it): it goes afterwards.
    MainThread::runInThreadOf(&mMainThreadContext, [finished = std::move(held)] {});
    // done is emptied before the call, so a callback that starts a new request keeps the done it
    // sets.
    if (const std::function<void(const Answer &)> call = std::exchange(done, {}))
        call(answer);
}

void RuvoVersionSource::answerLookup(RuvoSearchController *search, const Lookup &lookup)
{
    answerOnce(search, mSearch, mLookupDone, lookup);
}

void RuvoVersionSource::listVersions(const ListRequest &request, std::function<void(const List &)> done)
{
    mListDone = std::move(done);
    mHistory = std::make_shared<RuvoVersionHistoryController>();
    if (mFill)
        mFill(*mHistory);
    mHistory->setFilePath(request.serverPath);
    mHistory->setMpcName(request.mpcName);
    mHistory->setDestination(request.destination);
    mHistory->setDelegate(this);
    mHistory->StartVersionHistory();
}

void RuvoVersionSource::RuvoVersionHistoryDidFinishSuccessfully(RuvoVersionHistoryController *controller,
                                                                const QList<FileSystemNode> &versions)
{
    // The versions arrive as rows and are answered together with a success flag; on failure the
    // error text is passed instead.
    answerList(controller, {true, versions, {}});
}

void RuvoVersionSource::RuvoVersionHistoryDidFailWithError(const QString &error,
                                                           RuvoVersionHistoryController *controller)
{
    answerList(controller, {false, {}, error});
}

void RuvoVersionSource::answerList(RuvoVersionHistoryController *controller, const List &list)
{
    answerOnce(controller, mHistory, mListDone, list);
}
