/*
 * Answers how much an account stores and how large it is. run reads the remote from the first
 * positional and walks each user folder AccountFolders lists for its user, and Stored sums size
 * and count of every item StoredTree lists in every folder of every computer folder found there.
 * One quota line goes out through AnswerRun, then finish.
 */
#include "txruvo/operations/QuotaOperation.h"

#include "txruvo/drive/AccountFolders.h"
#include "txruvo/drive/StoredTree.h"

namespace {

struct Stored
{
    quint64 bytes = 0;
    quint64 files = 0;

    void add(const QList<StoredTree::Item> &items)
    {
        for (const StoredTree::Item &item : items) {
            bytes += quint64(item.status.st_size);
            ++files;
        }
    }
};

// The items of one user folder, as a restore sees them: in backup mode it
// holds the computer folders, in sync mode it is the one computer folder.
void addUserFolder(const QString &userFolder, Stored &stored)
{
    for (const QString &computerFolder : StoredTree::computerFoldersIn(userFolder)) {
        // The flag is false exactly when the user folder is itself the computer folder, the sync
        // case.
        const DriveLayout layout(computerFolder, computerFolder != userFolder);
        const StoredTree tree(layout);
        tree.forEachFolder([&](const QString &folder) { stored.add(tree.itemsOf(folder)); });
    }
}

}  // namespace

int QuotaOperation::run()
{
    if (const std::optional<int> status = mRun.begin())
        return *status;
    const std::optional<RemoteSpec> remote = RemoteSpec::parse(mRun.commandLine().positionals().value(0));
    // A remote without a user names no account, so the run fails before any drive is read.
    if (!remote || remote->user.isEmpty())
        return mRun.fail(QStringLiteral("txruvo error: invalid path (no remote USER@SERVER::home/ given)"));

    Stored stored;
    for (const BrandFolders::UserFolder &folder : AccountFolders::of(remote->user))
        addUserFolder(folder.path(), stored);
    const QString used = QString::number(stored.bytes);
    // Without a scenario size the total is 10 × 1024³ = 10737418240 bytes.
    const QString total = QString::number(mRun.scenario().accountSize.value_or(kDefaultAccountSize));
    const QString files = QString::number(stored.files);
    const AnswerLine answer{QStringLiteral("quota"),
                            {{QStringLiteral("usedquota"), used},
                             {QStringLiteral("totalquota"), total},
                             {QStringLiteral("filecount"), files}},
                            {used, files}};
    // A status from write ends the run with it, and finish is skipped.
    if (const std::optional<int> status = mRun.write(answer))
        return *status;
    return mRun.finish();
}
