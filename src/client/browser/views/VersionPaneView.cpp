/*
 * VersionTableModel reads its rows and cell values from VersionViewController on demand, and
 * reload resets the model as a whole. VersionPaneView places the file caption and a close button
 * above the versions table. It registers itself as the controller's view on construction and
 * clears that registration on destruction. It also passes table selections to the controller as
 * row numbers and floats a busy indicator over the table, centring it again on every table resize.
 */
#include "client/browser/views/VersionPaneView.h"

#include "client/browser/versions/VersionViewController.h"
#include "desktop/kit/ColumnTitles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The indicator stands this far above the table's middle.
constexpr int kIndicatorRaise = 40;

}  // namespace

VersionTableModel::VersionTableModel(const VersionViewController &controller, QObject *parent)
    : QAbstractTableModel(parent)
    , mController(&controller)
{}

int VersionTableModel::rowCount(const QModelIndex &parent) const
{
    // Without a controller the table is empty.
    return parent.isValid() || !mController ? 0 : int(mController->versions().size());
}

int VersionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : VersionViewController::ColumnCount;
}

QVariant VersionTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !mController)
        return {};
    // Every cell comes from objectValue, with the view's column number cast to the controller's
    // Column.
    return mController->objectValue(index.row(), VersionViewController::Column(index.column()));
}

QVariant VersionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ColumnTitles::headerData({tr("Version"), tr("Size"), tr("Date Modified")}, section, orientation, role);
}

void VersionTableModel::reload()
{
    // A reset tells views to drop everything and ask again, so the controller's list may change
    // size or order without row notices.
    beginResetModel();
    endResetModel();
}

VersionPaneView::VersionPaneView(VersionViewController &controller, QWidget *parent)
    : QWidget(parent)
    , mController(&controller)
    , mModel(new VersionTableModel(controller, this))
    , mFileLabel(new QLabel(this))
    , mCloseButton(new QPushButton(this))
    , mVersionTableView(new QTableView(this))
    , mProgressIndicator(new QProgressBar(mVersionTableView))
{
    setObjectName(QStringLiteral("VersionView"));
    // The Search page's setVersionPane later replaces this with its own fixed height.
    setFixedHeight(kPaneHeight);

    // Plain text shows a file name containing markup characters literally.
    mFileLabel->setTextFormat(Qt::PlainText);
    // An ignored horizontal policy keeps a long file name from widening the pane.
    mFileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mCloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    mCloseButton->setFlat(true);
    mCloseButton->setToolTip(tr("Close"));
    mCloseButton->setFixedSize(22, 22);

    mVersionTableView->setModel(mModel);
    mVersionTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mVersionTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mVersionTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mVersionTableView->verticalHeader()->hide();
    mVersionTableView->setShowGrid(false);
    mVersionTableView->setAlternatingRowColors(true);
    QHeaderView *header = mVersionTableView->horizontalHeader();
    header->setSectionResizeMode(VersionViewController::VersionsColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(VersionViewController::SizeColumn, QHeaderView::Interactive);
    header->resizeSection(VersionViewController::SizeColumn, 110);
    header->setSectionResizeMode(VersionViewController::ModColumn, QHeaderView::Stretch);

    mProgressIndicator->setRange(0, 0);  // busy
    mProgressIndicator->setTextVisible(false);
    mProgressIndicator->setFixedSize(120, 12);
    mProgressIndicator->hide();

    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(mFileLabel, 1);
    captionRow->addWidget(mCloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(captionRow);
    layout->addWidget(mVersionTableView, 1);

    // Closing goes through the controller's toggle, not a direct hide.
    connect(mCloseButton, &QPushButton::clicked, &controller, &VersionViewController::toggle);
    connect(mVersionTableView->selectionModel(), &QItemSelectionModel::selectionChanged, &controller,
            [this, &controller] {
                // Under single selection the list holds at most one row, and an empty list means
                // the selection was cleared.
                QList<int> rows;
                for (const QModelIndex &row : mVersionTableView->selectionModel()->selectedRows())
                    rows.append(row.row());
                controller.setSelectedRows(rows);
            });
    // The filter catches the table's resizes, which the indicator needs because no layout moves
    // it.
    mVersionTableView->installEventFilter(this);

    // After registering, the pane takes the controller's current label and progress state, so a
    // pane built while a history loads starts with its indicator shown.
    controller.setView(this);
    showFileLabel(controller.fileLabel());
    setVersionHistoryProgressShown(controller.isVersionHistoryProgressShown());
}

VersionPaneView::~VersionPaneView()
{
    if (mController)
        mController->setView(nullptr);
}

void VersionPaneView::reloadVersionView() { mModel->reload(); }

void VersionPaneView::showFileLabel(const QString &text)
{
    mFileLabel->setText(text);
    mFileLabel->setToolTip(text);
}

void VersionPaneView::setVersionHistoryProgressShown(bool shown)
{
    mProgressIndicator->setVisible(shown);
    // The indicator is placed again on every change, since the table may have resized while it was
    // hidden.
    placeProgressIndicator();
}

bool VersionPaneView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mVersionTableView && event->type() == QEvent::Resize)
        placeProgressIndicator();
    // The resize is only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

void VersionPaneView::placeProgressIndicator()
{
    // For example, with a 400 by 160 table and a 120 by 12 indicator, x is (400 - 120) / 2 = 140
    // and y is 80 - 40 = 40; a table 60 pixels high gives 30 - 40, which is clamped to 0.
    mProgressIndicator->move((mVersionTableView->width() - mProgressIndicator->width()) / 2,
                             std::max(0, mVersionTableView->height() / 2 - kIndicatorRaise));
    // Raising keeps the indicator above the table's own child widgets, such as its viewport.
    mProgressIndicator->raise();
}
