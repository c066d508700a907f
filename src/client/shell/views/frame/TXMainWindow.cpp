/*
 * A frameless, translucent top-level window that draws its own minimise and close buttons and
 * places extra title-bar views in a strip kTitleStripHeight tall. The content view fills the
 * window beneath the title views. Each resize resizes the content, places the title views again
 * and then emits resized. An application-wide event filter passes left and right presses in this
 * window to the mouse-down hook, and closeEvent asks the should-close hook before it accepts.
 */
#include "client/shell/views/frame/TXMainWindow.h"

#include "desktop/kit/CustomViewGeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Each button is parented to the container, so the layout and the container's geometry move the
// buttons together.
QToolButton *windowButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; font-weight: bold; border: none; padding: 2px 6px; }"
                       "QToolButton:hover { background: rgba(255,255,255,60); border-radius: 4px; }"));
    return button;
}

constexpr int kWindowButtonsMargin = 8;

}  // namespace

TXMainWindow::TXMainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // With no system frame, the window's own buttons below are its only minimise and close
    // controls.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(860, 560);
    setMaximumSize(1800, 1400);
    mWindowButtons = new QWidget(this);
    auto *buttons = new QHBoxLayout(mWindowButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    QToolButton *minimise = windowButton(QStringLiteral("\u2013"), tr("Minimise"), mWindowButtons);
    QToolButton *close = windowButton(QStringLiteral("\u2715"), tr("Close"), mWindowButtons);
    buttons->addWidget(minimise);
    buttons->addWidget(close);
    connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    // The filter is installed on the application so that presses on every child widget are seen;
    // the destructor removes it.
    qApp->installEventFilter(this);
}

TXMainWindow::~TXMainWindow() { qApp->removeEventFilter(this); }

void TXMainWindow::setContentView(QWidget *view)
{
    mContentView = view;
    view->setParent(this);
    view->setGeometry(rect());
    // The content is lowered so the title-bar views and window buttons stay above it.
    view->lower();
    view->show();
}

void TXMainWindow::addViewToTitleBar(QWidget *view, double x)
{
    view->setParent(this);
    view->ensurePolished();
    view->adjustSize();
    // The x computed now is stored as leftDistance for views that do not follow the right edge.
    const int viewX =
        int(CustomViewGeometry::titleBarViewX(width() - mWindowButtons->sizeHint().width(), view->width()));
    mTitleBarViews.append({view, CustomViewGeometry::titleBarViewFollowsRightEdge(x, width()), viewX});
    view->show();
    view->raise();
    placeTitleBarViews();
}

void TXMainWindow::placeTitleBarViews()
{
    const QSize buttons = mWindowButtons->sizeHint();
    // The buttons sit 8 px from the right edge and are centred in the strip; for example,
    // 24-px-high buttons in a 40-px strip would get y = 8.
    mWindowButtons->setGeometry(width() - buttons.width() - kWindowButtonsMargin,
                                (kTitleStripHeight - buttons.height()) / 2, buttons.width(), buttons.height());
    mWindowButtons->raise();
    // Views that follow the right edge are placed within the width left of the window buttons.
    const int contentWidth = width() - buttons.width();
    for (const TitleBarView &placed : std::as_const(mTitleBarViews)) {
        // Sized with its style sheet's padding, which a view not yet polished leaves out.
        placed.view->ensurePolished();
        placed.view->adjustSize();
        const int x = placed.followsRightEdge
                          ? int(CustomViewGeometry::titleBarViewX(contentWidth, placed.view->width()))
                          : placed.leftDistance;
        placed.view->move(x, (kTitleStripHeight - placed.view->height()) / 2);
    }
}

bool TXMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The hook may be unset, and only presses on widgets whose top-level window is this one count.
    if (event->type() == QEvent::MouseButtonPress && mMouseDown && watched->isWidgetType()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) &&
            static_cast<QWidget *>(watched)->window() == this)
            mMouseDown();
    }
    // The press is never consumed here; it still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

void TXMainWindow::closeEvent(QCloseEvent *event)
{
    // With no hook set, a close always goes ahead.
    if (mShouldClose && !mShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TXMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content view may not be set yet, so it is resized only when present.
    if (mContentView)
        mContentView->setGeometry(rect());
    placeTitleBarViews();
    emit resized();
}
