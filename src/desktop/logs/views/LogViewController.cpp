/*
 * Shows the session-log records of a chosen period in a table, with Summary and Detail tabs for
 * the selected record's log files, and deletes or copies those logs. Choosing a period only posts
 * its notification through a hook; sortLogsFromNotification stores and shows it. DisplayLogsFrom
 * clears mLogContainer and asks LogManager for the days, which calls xmlParsed once per day file:
 * at once for cached days, and later through the event loop for parsed ones. LogRecordsModel reads
 * mLogContainer by reference, so each change to that list is followed by a reload.
 */
#include "desktop/logs/views/LogViewController.h"

#include "desktop/alerts/AlertPresenter.h"

#include "common/logging/SessionLogsFolder.h"
#include "common/utility/QLUtility.h"
#include "desktop/kit/ColumnTitles.h"
#include "desktop/kit/views/ClientArtwork.h"
#include "desktop/kit/views/DraggableTableView.h"
#include "desktop/kit/views/ImageAndTextCell.h"
#include "desktop/logs/LogManager.h"
#include "desktop/logs/LogPeriodStore.h"
#include "desktop/logs/LogViewRules.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace LogViewRules;

// The records shown, one row each, in the order of the viewer's container.
class LogRecordsModel : public QAbstractTableModel
{
public:
    // Column order of the table; kColumnCount is the count, and kDelete shows only a trash icon
    // whose click deletes the row.
    enum Column
    {
        kOperation,
        kDateTime,
        kDuration,
        kStatus,
        kFiles,
        kAccount,  // whose run: one computer user's sessions of several accounts share the page
        kDelete,
        kColumnCount
    };

    // The model keeps a reference to the controller's list, so the list must outlive it and every
    // change to it needs reload().
    explicit LogRecordsModel(const QList<LogNode> &records, QObject *parent)
        : QAbstractTableModel(parent)
        , mRecords(records)
    {}

    // A reset with no data step: rows are read live from the list, so views query everything again
    // and drop their selection.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(mRecords.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Guards against a row the list no longer has, in case the list shrank before a reload.
        if (!index.isValid() || index.row() >= mRecords.size())
            return {};
        const LogNode &record = mRecords.at(index.row());
        if (role == Qt::DecorationRole && index.column() == kOperation)
            return QIcon(ClientArtwork::image(operationImage(record.optypeValue())));
        if (role == Qt::DecorationRole && index.column() == kDelete)
            return QIcon(ClientArtwork::image(QStringLiteral("trash12px.png")));
        if (role == Qt::ToolTipRole && index.column() == kDelete)
            return QObject::tr("Delete this record and its log");
        // Beyond the two icons and the tooltip, only display text is answered.
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case kOperation:
            return operationName(record.optypeValue());
        case kDateTime:
            return record.datetime;
        case kDuration:
            return record.duration;
        case kStatus:
            return record.status;
        case kFiles:
            return record.files;
        case kAccount:
            return record.uname;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The delete column gets an empty title.
        static const QStringList titles = {QObject::tr("Operation"),
                                           QObject::tr("Date & Time"),
                                           QObject::tr("Duration"),
                                           QObject::tr("Status"),
                                           QObject::tr("Files"),
                                           QObject::tr("Account"),
                                           QString()};
        return ColumnTitles::headerData(titles, section, orientation, role);
    }

private:
    const QList<LogNode> &mRecords;
};

namespace {

struct PeriodItem
{
    int tag;
    const char *title;
};
// The menu order differs from the tag values, so each item carries its tag as data; e.g.
// kLastTwoWeeks (3) is item 1.
constexpr PeriodItem kPeriodItems[] = {{kLastWeek, "Last week"},
                                       {kLastTwoWeeks, "Last two weeks"},
                                       {kLastMonth, "Last month"},
                                       {kFromTheBeginning, "From the beginning"}};

// Each operation's log folder, with LOGXML holding the day files.
const QStringList kOperationFolders = {QStringLiteral("Backup"), QStringLiteral("Restore"),
                                       QStringLiteral("Delete"), QStringLiteral("Archive Cleanup"),
                                       QStringLiteral("Rename"), QStringLiteral("LOGXML")};
// The href of the summary's "Click here" link; linkClicked sends any URL whose path contains it to
// the exclusion settings.
const QString kPreferencesLink = QStringLiteral("Preferences");

QTextCharFormat linkFormat(const QString &href)
{
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(href);
    link.setForeground(Qt::blue);
    link.setFontUnderline(true);
    return link;
}

// Orders the records by a column, by the column's own comparison.
bool recordLess(const LogNode &a, const LogNode &b, int column)
{
    // Operations compare by name, so two optypes with the same name (1 and 2 are both "Backup")
    // tie. Durations and file counts compare as numbers, so "9" sorts before "10". Status is the
    // fallback for any other column.
    switch (column) {
    case LogRecordsModel::kOperation:
        return operationName(a.optypeValue()) < operationName(b.optypeValue());
    case LogRecordsModel::kDateTime:
        return compareDateTimes(a.datetime, b.datetime) < 0;
    case LogRecordsModel::kDuration:
        return compareNumbers(a.duration, b.duration) < 0;
    case LogRecordsModel::kFiles:
        return compareNumbers(a.files, b.files) < 0;
    case LogRecordsModel::kAccount:
        return a.uname < b.uname;
    default:
        return a.status < b.status;
    }
}

}  // namespace

LogViewController::LogViewController(const SessionLogsFolder &folder, AlertPresenter &alerts, Hooks hooks,
                                     Timings timings, QWidget *parent)
    : QWidget(parent)
    , mAlerts(alerts)
    , mHooks(std::move(hooks))
    , mTimings(timings)
    , mFolder(std::make_unique<SessionLogsFolder>(folder))
    , LogMgrInst(std::make_unique<LogManager>(this, folder))
{
    // Builds the period row, the record table and the tab pair; the LogManager made above delivers
    // to this widget, and mFolder keeps its own copy of the folder.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Show logs of:"), this));
    mPopupButton = new QComboBox(this);
    for (const PeriodItem &item : kPeriodItems)
        mPopupButton->addItem(tr(item.title), item.tag);
    top->addWidget(mPopupButton);
    top->addStretch();
    // The help button exists only when the help page is valid.
    if (mHooks.helpPage.isValid()) {
        mHelpButton = new QPushButton(QStringLiteral("?"), this);
        mHelpButton->setToolTip(tr("Help"));
        mHelpButton->setFixedWidth(mHelpButton->sizeHint().height());  // a round "?", not a wide bar
        top->addWidget(mHelpButton);
        connect(mHelpButton, &QPushButton::clicked, this, &LogViewController::onlineHelp);
    }
    layout->addLayout(top);
    // activated fires only on the user's choice, so setCurrentIndex elsewhere does not post the
    // period again.
    connect(mPopupButton, &QComboBox::activated, this,
            [this](int index) { sortLogs(mPopupButton->itemData(index).toInt()); });

    mModel = new LogRecordsModel(mLogContainer, this);
    mTableView = new DraggableTableView(this);
    mTableView->setModel(mModel);
    mTableView->setItemDelegateForColumn(LogRecordsModel::kOperation, new ImageAndTextCell(mTableView));
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->verticalHeader()->hide();
    mTableView->setShowGrid(false);
    mTableView->setAlternatingRowColors(true);
    mTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *header = mTableView->horizontalHeader();
    header->setSectionResizeMode(LogRecordsModel::kOperation, QHeaderView::Stretch);
    header->setSectionResizeMode(LogRecordsModel::kDateTime, QHeaderView::ResizeToContents);
    header->resizeSection(LogRecordsModel::kDelete, 28);
    header->setSectionsClickable(true);
    // A second click on a column sorted ascending sorts it descending; any other click sorts
    // ascending, and the delete column does not sort.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == LogRecordsModel::kDelete)
            return;
        const Qt::SortOrder order = mTableView->horizontalHeader()->sortIndicatorSection() == column &&
                                            mTableView->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByColumn(column, order);
    });
    connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LogViewController::tableViewSelectionChanged);
    connect(mTableView, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == LogRecordsModel::kDelete)
            deleteRow(index.row());
    });
    // The rows sent are only checked for emptiness; the deletion uses the table's current
    // selection.
    connect(mTableView, &DraggableTableView::deleteIndexes, this, [this](const QList<int> &rows) {
        if (!rows.isEmpty())
            deleteSelectedItems();
    });
    connect(mTableView, &QWidget::customContextMenuRequested, this, &LogViewController::showContextMenu);

    mTabView = new QTabWidget(this);
    mSummaryView = new QTextBrowser(this);
    mDetailView = new QTextBrowser(this);
    // The browser does not follow links itself; linkClicked sends them to the hooks.
    for (QTextBrowser *view : {mSummaryView, mDetailView}) {
        view->setOpenLinks(false);
        connect(view, &QTextBrowser::anchorClicked, this, &LogViewController::linkClicked);
    }
    // Kept apart so the summary tab can be removed and put back at index 0.
    mSummaryTab = mSummaryView;
    mTabView->addTab(mSummaryView, tr("Summary"));
    mTabView->addTab(mDetailView, tr("Detail"));
    auto *split = new QVBoxLayout;
    split->addWidget(mTableView, 3);
    split->addWidget(mTabView, 2);
    layout->addLayout(split);

    // Fetched days arrive later through the event loop, so row 0 is selected after a delay;
    // selectRow ignores it if nothing has arrived.
    mSelectFirstRow.setSingleShot(true);
    connect(&mSelectFirstRow, &QTimer::timeout, this, [this] { selectRow(0); });
}

LogViewController::~LogViewController() = default;

void LogViewController::MoveOldLogsAtPath(const QString &folder)
{
    // Only makes sure each operation's folder exists under the given folder.
    for (const QString &operation : kOperationFolders)
        SessionLogsFolder::ensureFolder(folder + '/' + operation);
}

void LogViewController::reloadLogViewOnTableViewSelectionChange()
{
    const int tag = LogPeriodStore::read();
    // A stored tag the menu lacks gives findData -1, which std::max turns into the first item.
    mPopupButton->setCurrentIndex(std::max(0, mPopupButton->findData(tag)));
    mSummaryView->clear();
    mDetailView->clear();
    DisplayLogsFrom(tag);
    mSelectFirstRow.start(mTimings.selectFirstRowAfter);
}

void LogViewController::sortLogs(int tag)
{
    // Only posts the notification; the list changes when it comes back to
    // sortLogsFromNotification. Without the hook nothing happens.
    if (mHooks.postPeriod)
        mHooks.postPeriod(periodNotificationName(tag));
}

void LogViewController::sortLogsFromNotification(const QString &name)
{
    // A name that matches no known period is ignored.
    const std::optional<int> tag = periodForNotification(name);
    if (!tag)
        return;
    LogPeriodStore::write(*tag);  // a refusal is traced; the chosen period is shown all the same
    mPopupButton->setCurrentIndex(std::max(0, mPopupButton->findData(*tag)));
    DisplayLogsFrom(*tag);
    // Only days served from the cache have arrived by now, so row 0 exists only if one of them had
    // records.
    selectRow(0);
}

int LogViewController::selectedPeriod() const { return mPopupButton->currentData().toInt(); }

void LogViewController::DisplayLogsFrom(int tag)
{
    const QDate today = QDate::currentDate();
    // Cleared and reloaded before the fetch, because cached days are delivered into the list
    // during the fetch call itself.
    mLogContainer.clear();
    mModel->reload();
    // A period with a start is fetched from that day's midnight to now; "from the beginning"
    // fetches every day file; any other tag leaves the list empty.
    if (const std::optional<QDate> start = periodStart(tag, today))
        LogMgrInst->fetchLogsFrom(start->startOfDay(), QDateTime::currentDateTime());
    else if (tag == kFromTheBeginning)
        LogMgrInst->fetchAllLogs();
    mModel->reload();
}

void LogViewController::xmlParsed(const std::optional<QList<LogNode>> &records)
{
    // An unreadable file (no value) or one with no records adds nothing and is not cached.
    if (!records || records->isEmpty())
        return;
    // Each file lists its records oldest first; the newest day delivered lands on top.
    for (const LogNode &record : *records)
        mLogContainer.prepend(record);
    // E.g. a file holding A, B, C, oldest first, puts C, B, A at the top, above the days delivered
    // before it.
    mModel->reload();
    // Keyed by the first record's logname; LogManager keeps it only while a freshly parsed file is
    // being delivered, not a cached replay.
    LogMgrInst->addToLogCache(records->first().logname, *records);
}

void LogViewController::selectRow(int row)
{
    // Rows past the end of the list are ignored.
    if (row < mLogContainer.size())
        mTableView->selectRow(row);
}

void LogViewController::tableViewSelectionChanged()
{
    const QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    // No selection, or a selection beyond the list, blanks both tabs.
    if (rows.isEmpty() || rows.first().row() >= mLogContainer.size()) {
        mSummaryView->clear();
        mDetailView->clear();
        return;
    }
    // Kept as a copy so sortByColumn can find the same record again after the rows move.
    selectedNode = mLogContainer.at(rows.first().row());
    manageTabView(selectedNode.logfile);
}

void LogViewController::manageTabView(const QString &logPath)
{
    // The detail tab always shows the log; the summary tab is present only while a .summary file
    // exists beside it.
    loadTextView(mDetailView, logPath);
    const QString summaryPath = logPath + QStringLiteral(".summary");
    if (!QFile::exists(summaryPath)) {
        // The summary tab, when present, is always at index 0.
        if (mTabView->indexOf(mSummaryTab) == 0)
            mTabView->removeTab(0);
    } else {
        if (mTabView->count() == 1)
            mTabView->insertTab(0, mSummaryTab, tr("Summary"));
        loadTextView(mSummaryView, summaryPath);
    }
    // Index 0 shows the summary when there is one, and otherwise the detail.
    mTabView->setCurrentIndex(0);
}

void LogViewController::loadTextView(QTextBrowser *view, const QString &path)
{
    view->clear();
    // A file that cannot be opened leaves the view empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // At most kShownBytes are read; the file's full size decides the clip, and bytes that are not
    // UTF-8 show nothing.
    const ShownLog shown = shownLog(file.read(kShownBytes), file.size());
    QTextCursor cursor(view->document());
    cursor.insertText(shown.text);
    if (shown.clipped) {
        cursor.insertText(kClippedNotice);
        // The link carries the file's URL, which linkClicked hands to openLink.
        cursor.insertText(kViewEntireLog, linkFormat(QUrl::fromLocalFile(path).toString()));
    } else if (view == mSummaryView) {
        // Only an unclipped summary gets its "Click here" link, made by reformatting those
        // characters in place.
        const qsizetype start = excludedFilesLinkStart(shown.text);
        if (start >= 0) {
            cursor.setPosition(int(start));
            // The selection spans the 10 characters of "Click here" from the sentence's start.
            cursor.setPosition(int(start + QStringLiteral("Click here").size()), QTextCursor::KeepAnchor);
            cursor.setCharFormat(linkFormat(kPreferencesLink));
        }
    }
    view->moveCursor(QTextCursor::Start);
}

void LogViewController::linkClicked(const QUrl &url)
{
    // Any URL whose path contains "Preferences" opens the exclusion settings; other links go to
    // openLink when it is set.
    if (url.path().contains(kPreferencesLink)) {
        if (mHooks.openExclusionPreferences)
            mHooks.openExclusionPreferences();
    } else if (mHooks.openLink) {
        mHooks.openLink(url);
    }
}

QString LogViewController::detailText() const { return mDetailView->toPlainText(); }

QString LogViewController::summaryText() const { return mSummaryView->toPlainText(); }

bool LogViewController::hasSummaryTab() const { return mTabView->indexOf(mSummaryTab) == 0; }

void LogViewController::deleteRecords(QList<int> rows)
{
    // Highest rows first, so taking a row never shifts the ones still to be taken. For rows 1 and
    // 3, row 3 is taken, then row 1; in ascending order, row 3 would have moved to 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        // Out-of-range rows are skipped.
        if (row < 0 || row >= mLogContainer.size())
            continue;
        const LogNode record = mLogContainer.takeAt(row);
        // The record's logname is passed as its day key; LogManager deletes only for a day it
        // holds in its cache.
        LogMgrInst->deleteNode(record, record.logname);
    }
    // The selection is cleared so no stale row stays selected across the reset.
    mTableView->clearSelection();
    mModel->reload();
}

void LogViewController::deleteRow(int row)
{
    if (mAlerts.confirm(QStringLiteral("Would you like to delete selected item(s)?")))
        deleteRecords({row});
}

void LogViewController::deleteSelectedItems()
{
    if (!mAlerts.confirm(QStringLiteral("Would you like to delete selected item(s)?")))
        return;
    QList<int> rows;
    for (const QModelIndex &index : mTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    deleteRecords(rows);
}

void LogViewController::deleteAllItems()
{
    if (!mAlerts.confirm(QStringLiteral("Would you like to delete all item(s)?")))
        return;
    QList<int> rows;
    // Every row currently listed, deleted through the same path as a selection.
    for (int row = 0; row < mLogContainer.size(); ++row)
        rows.append(row);
    deleteRecords(rows);
}

void LogViewController::archiveSelectedLog()
{
    // Loops while the user picks another folder after a write refusal; an empty choice cancels,
    // and with no chooseFolder hook nothing happens.
    while (mHooks.chooseFolder) {
        const QString folder = mHooks.chooseFolder();
        if (folder.isEmpty())
            return;
        // Each selected row's log is copied under its own file name; QFile::copy does not
        // overwrite an existing file.
        if (QLUtility::isWritableFileAtPath(folder)) {
            QList<QModelIndex> rows = mTableView->selectionModel()->selectedRows();
            // Highest rows first, so failures are listed in that order.
            std::sort(rows.begin(), rows.end(),
                      [](const QModelIndex &a, const QModelIndex &b) { return a.row() > b.row(); });
            QStringList failures;
            for (const QModelIndex &index : rows) {
                QFile log(mLogContainer.at(index.row()).logfile);
                const QString name = QFileInfo(log.fileName()).fileName();
                // A file of that name in the folder is the user's: it is kept, and the log told as not copied.
                if (!log.copy(QDir(folder).filePath(name)))
                    failures.append(QStringLiteral("%1: %2").arg(name, log.errorString()));
            }
            if (!failures.isEmpty())
                tellNotArchived(folder, failures);
            return;
        }
        AlertRequest question;
        question.title = QStringLiteral("Unable to write the file(s)");
        question.message = QStringLiteral("Selected folder doesn't have write permission. ");
        question.defaultButton = QStringLiteral("Select another");
        question.alternateButton = QStringLiteral("OK");
        // A true answer from confirm asks for another folder; otherwise archiving stops.
        if (!mAlerts.confirm(question))
            return;
    }
}

void LogViewController::tellNotArchived(const QString &folder, const QStringList &failures)
{
    AlertRequest alert;
    alert.title = QStringLiteral("Unable to copy the log(s)");
    // Each failure line names the log and the copy's error text.
    alert.message = QStringLiteral("These logs were not copied to %1:\n%2").arg(folder, failures.join(u'\n'));
    alert.defaultButton = QStringLiteral("OK");
    mAlerts.inform(alert);
}

void LogViewController::onlineHelp()
{
    // Needs both the link hook and a valid help page.
    if (mHooks.openLink && mHooks.helpPage.isValid())
        mHooks.openLink(mHooks.helpPage);
}

void LogViewController::sortByColumn(int column, Qt::SortOrder order)
{
    // The selected record is remembered only while a row is selected, so it can be selected again
    // after the sort.
    const std::optional<LogNode> selected =
        mTableView->selectionModel()->selectedRows().isEmpty() ? std::nullopt : std::optional<LogNode>(selectedNode);
    // stable_sort keeps tied rows in their current order; descending swaps the arguments rather
    // than reversing the result.
    std::stable_sort(mLogContainer.begin(), mLogContainer.end(), [column, order](const LogNode &a, const LogNode &b) {
        return order == Qt::AscendingOrder ? recordLess(a, b, column) : recordLess(b, a, column);
    });
    mTableView->horizontalHeader()->setSortIndicatorShown(true);
    mTableView->horizontalHeader()->setSortIndicator(column, order);
    mModel->reload();
    // Reselects the first row equal to the remembered record.
    if (selected)
        selectRow(int(mLogContainer.indexOf(*selected)));
}

void LogViewController::showContextMenu(const QPoint &position)
{
    const QModelIndex clicked = mTableView->indexAt(position);
    // No menu appears outside the rows.
    if (!clicked.isValid())
        return;
    QMenu menu(this);
    menu.addAction(tr("Delete selected"), this, &LogViewController::deleteSelectedItems);
    menu.addAction(tr("Delete all"), this, &LogViewController::deleteAllItems);
    menu.addAction(tr("Copy logs to a folder..."), this, &LogViewController::archiveSelectedLog);
    menu.exec(mTableView->viewport()->mapToGlobal(position));
}
