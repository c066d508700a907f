/*
 * A frameless tool window that draws a help bubble image with a line of localized text.
 * showBelow() places it centred under an anchor rectangle, kept inside the primary screen's
 * available area, and starts a single-shot timer that hides it; any mouse press hides it sooner.
 */
#include "monitor/views/TrayHelpBalloon.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/views/MonitorArtwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TrayHelpBalloon::TrayHelpBalloon(std::chrono::milliseconds showFor, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kSize);
    mCloseTimer.setSingleShot(true);
    // Every showBelow() restarts this timer, so showing the balloon again gives it the full
    // interval again.
    mCloseTimer.setInterval(showFor);
    connect(&mCloseTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TrayHelpBalloon::showBelow(const QRect &anchor)
{
    QRect place = anchor;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area at the origin is used for the clamping.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // An invalid anchor becomes a 24-pixel-wide strip at the top of the available area, 40 pixels
    // left of its right edge.
    if (!place.isValid())
        place = QRect(available.right() - 40, available.top(), 24, 0);
    QPoint origin(place.center().x() - width() / 2, place.bottom() + 4);
    // The balloon is centred under the anchor with a 4-pixel gap, then pulled back inside the
    // area. For example, with width 200, an anchor centre x of 1000 and an area right edge of
    // 1023, the origin x is 900, clamped to 823.
    origin.setX(std::clamp(origin.x(), available.left(), available.right() - width()));
    origin.setY(std::clamp(origin.y(), available.top(), available.bottom() - height()));
    move(origin);
    show();
    mCloseTimer.start();
}

void TrayHelpBalloon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(rect(), MonitorArtwork::image(QStringLiteral("TarnixTrayHelp")));
    painter.setPen(QColor(0x3a, 0x33, 0x1c));
    const QRect words = rect().adjusted(16, 22, -16, -10);
    painter.drawText(
        words, Qt::AlignCenter | Qt::TextWordWrap,
        QLLocalizedString(QStringLiteral("%@ runs here. Click this icon for the status of your backups and "
                                         "to start a backup now."))
            .replace(QStringLiteral("%@"), QLLocalizedString(FileKeys::kApplicationName)));
}

void TrayHelpBalloon::mousePressEvent(QMouseEvent *) { hide(); }
