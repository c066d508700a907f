/*
 * Supplies the client's small images by drawing them in code, falling back to files for names it
 * does not know. A static table maps each image file name to a logical size and a drawing
 * function. image looks the name up and renders it at twice that size; unknown names go to
 * ResourceImage::load. Most entries are rounded tiles in the brand's gradient with a white glyph
 * drawn in an inset square. The rest are the mode switch's track and knob, speech-bubble cues,
 * logos, a computer, a background pattern and an alert sign. Colours follow the brand through
 * Brand::pick.
 */
#include "desktop/kit/views/ClientArtwork.h"

#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/kit/views/ResourceImage.h"

#include <QFile>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ClientArtwork {

namespace {

// For example, a 28 by 28 tab image is painted into a 56 by 56 pixmap but lays out as 28 by 28.
constexpr qreal kPixelRatio = 2.0;  // drawn at twice the size so they stay sharp on dense screens

using Drawing = std::function<void(QPainter &, const QSizeF &)>;

QPixmap drawn(const QSize &size, const Drawing &draw)
{
    // The pixel buffer is doubled, while the device pixel ratio keeps the painter's coordinates in
    // logical units.
    QPixmap pixmap(size * kPixelRatio);
    pixmap.setDevicePixelRatio(kPixelRatio);
    // Filled transparent so that corners outside the rounded shapes and the bubble stay
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing functions receive the logical size, so they never deal with the scale.
    draw(painter, QSizeF(size));
    return pixmap;
}

// The lighter end of the tile gradient, at the top; brandColour is the darker end, at the bottom.
QColor brandLight() { return Brand::pick(QStringLiteral("#5fa8c8"), QStringLiteral("#e8965a")); }

// A rounded tile in the brand's gradient with a white glyph drawn on it.
Drawing tile(const std::function<void(QPainter &, const QRectF &)> &glyph)
{
    // The glyph is captured by value, so the returned function stays valid after the argument is
    // gone.
    return [glyph](QPainter &p, const QSizeF &size) {
        // Inset by 1 pixel so antialiased edges are not clipped; a 28 by 28 tile gives a 26 by 26
        // box at (1, 1).
        const QRectF box(QPointF(1, 1), size - QSizeF(2, 2));
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, brandLight());
        gradient.setColorAt(1, brandColour());
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        // The corner radius is 22% of the box, about 5.7 pixels for a 26-pixel box.
        p.drawRoundedRect(box, box.width() * 0.22, box.height() * 0.22);
        // The stroke scales with the tile but never drops below 1.2. A 26-pixel box gives about
        // 1.86; a 16-pixel tile has a 14-pixel box, which gives 1.0 and so uses 1.2.
        p.setPen(QPen(Qt::white, std::max(1.2, box.width() / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // The glyph gets the box inset by 22% on each side; a 26-pixel box leaves a square of
        // about 14.6.
        glyph(p, box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22));
    };
}

void arrowGlyph(QPainter &p, const QRectF &r, bool up)
{
    const qreal x = r.center().x();
    // The shaft takes the top three quarters of the area. For up, the tip is at the top and the
    // tail at 75% down; for down the two swap, and the base line sits underneath in both cases.
    const qreal tipY = up ? r.top() : r.bottom() - r.height() * 0.25;
    const qreal tailY = up ? r.bottom() - r.height() * 0.25 : r.top();
    p.drawLine(QPointF(x, tipY), QPointF(x, tailY));
    const qreal wing = r.width() * 0.3;
    // The wings slope away from the tip: downward for an up arrow and upward for a down arrow.
    const qreal back = up ? wing : -wing;
    p.drawLine(QPointF(x, tipY), QPointF(x - wing, tipY + back));
    p.drawLine(QPointF(x, tipY), QPointF(x + wing, tipY + back));
    p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
}

void documentGlyph(QPainter &p, const QRectF &r)
{
    const QRectF page = r.adjusted(r.width() * 0.12, 0, -r.width() * 0.12, 0);
    p.drawRoundedRect(page, 1.5, 1.5);
    for (int line = 1; line <= 3; ++line) {
        // The three text lines sit at one, two and three quarters of the page height.
        const qreal y = page.top() + page.height() * line / 4.0;
        p.drawLine(QPointF(page.left() + page.width() * 0.2, y), QPointF(page.right() - page.width() * 0.2, y));
    }
}

void clockGlyph(QPainter &p, const QRectF &r)
{
    p.drawEllipse(r);
    // One hand points up to 20% below the top and the other points right to 25% inside the edge.
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.2));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

void magnifierGlyph(QPainter &p, const QRectF &r)
{
    // The lens fills the top-left 65% of the area. The handle starts 15% inside the lens's
    // bottom-right corner and runs to the area's corner.
    const QRectF lens(r.topLeft(), r.size() * 0.65);
    p.drawEllipse(lens);
    p.drawLine(lens.bottomRight() - QPointF(lens.width() * 0.15, lens.height() * 0.15), r.bottomRight());
}

void trashGlyph(QPainter &p, const QRectF &r)
{
    p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.15), QPointF(r.right(), r.top() + r.height() * 0.15));
    p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.3, r.width() * 0.7, r.height() * 0.7));
}

void pencilGlyph(QPainter &p, const QRectF &r)
{
    p.drawLine(r.bottomLeft(), r.topRight());
    p.drawLine(r.bottomLeft(), QPointF(r.left() + r.width() * 0.35, r.bottom()));
}

void cycleGlyph(QPainter &p, const QRectF &r)
{
    // Qt arc angles are in sixteenths of a degree. The arc starts at 30 degrees and spans 280,
    // which leaves an 80-degree gap on the right where the short vertical stroke is drawn.
    p.drawArc(r, 30 * 16, 280 * 16);
    p.drawLine(QPointF(r.right(), r.top() + r.height() * 0.1), QPointF(r.right(), r.top() + r.height() * 0.4));
}

void broomGlyph(QPainter &p, const QRectF &r)
{
    p.drawLine(QPointF(r.right(), r.top()), r.center());
    p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.center().x(), r.center().y()));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.bottom()), r.center());
    p.drawLine(QPointF(r.center().x(), r.bottom()), r.center());
}

void dotGlyph(QPainter &p, const QRectF &r)
{
    // This is the only glyph that fills: a white disc whose radius is a quarter of the area.
    p.setBrush(Qt::white);
    p.drawEllipse(r.center(), r.width() * 0.25, r.height() * 0.25);
}

// The mode switch: a rounded track with a knob, the knob on the left for
// backup and on the right for sync, with the mode's word on the track.
void switchTrack(QPainter &p, const QSizeF &size, bool backup)
{
    // Inset by 1 pixel and rounded by half the height, so the ends are semicircles.
    const QRectF track(QPointF(1, 1), size - QSizeF(2, 2));
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    // Backup uses the brand colour and sync uses a fixed colour, so the two tracks differ in every
    // brand.
    p.setBrush(backup ? brandColour() : QColor(0x4d, 0x9a, 0x4a));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    p.setPen(Qt::white);
    QFont font = p.font();
    // The text is 42% of the height, so 22 pixels gives 9-pixel text.
    font.setPixelSize(int(size.height() * 0.42));
    font.setBold(true);
    p.setFont(font);
    // The words take the side opposite the knob, with one track height reserved for it. A 72 by 22
    // switch has a 70 by 20 track; for backup the words run from x 21 to x 71.
    const QRectF words = backup ? track.adjusted(track.height(), 0, 0, 0) : track.adjusted(0, 0, -track.height(), 0);
    p.drawText(words, Qt::AlignCenter, backup ? QStringLiteral("BACKUP") : QStringLiteral("SYNC"));
}

void switchKnob(QPainter &p, const QSizeF &size, bool backup)
{
    // The knob's diameter is the height minus 4, with a 2-pixel margin. At 72 by 22 it is 18
    // pixels, at x 2 for backup or x 52 for sync.
    const qreal d = size.height() - 4;
    const QRectF knob(backup ? 2 : size.width() - d - 2, 2, d, d);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    p.setBrush(QColor(0xfa, 0xfa, 0xfa));
    p.drawEllipse(knob);
}

// A speech-bubble cue beside the switch, naming what a click switches to.
void cue(QPainter &p, const QSizeF &size, const QString &text)
{
    QPainterPath bubble;
    // The body starts at x 8, leaving the left edge for the pointer that reaches x 0.
    const QRectF body(8, 1, size.width() - 9, size.height() - 2);
    bubble.addRoundedRect(body, 5, 5);
    QPolygonF pointer;
    // A triangle pointing left from the middle of the left edge into the body.
    pointer << QPointF(0, size.height() / 2) << QPointF(9, size.height() / 2 - 5) << QPointF(9, size.height() / 2 + 5);
    bubble.addPolygon(pointer);
    // With winding fill the overlap of the body and the pointer counts as inside, and simplified
    // merges them into one outline before filling.
    bubble.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf4, 0xc2));
    p.drawPath(bubble.simplified());
    p.setPen(QColor(0x4a, 0x3b, 0x10));
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.drawText(body, Qt::AlignCenter, text);
}

// The logo of the title strip: the brand's icon and the application's name.
void portableLogo(QPainter &p, const QSizeF &size)
{
    const QPixmap icon = ResourceImage::brandIcon();
    // The icon is a square as tall as the strip, and the name starts 6 pixels to its right.
    const qreal side = size.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(0, 0, side, side), icon, icon.rect());
    QFont font = p.font();
    font.setPixelSize(int(side * 0.5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(side + 6, 0, size.width() - side - 6, side), Qt::AlignVCenter | Qt::AlignLeft,
               QLLocalizedString(FileKeys::kApplicationName));
}

// A screen with a stand: the local computer.
void computer(QPainter &p, const QSizeF &size)
{
    // The screen takes the top 70% of the height; the stand and the foot fill the rest.
    const QRectF screen(0.5, 0.5, size.width() - 1, size.height() * 0.7);
    p.setPen(QPen(QColor(0x55, 0x5f, 0x66), 1));
    p.setBrush(QColor(0xcf, 0xe3, 0xee));
    p.drawRoundedRect(screen, 1.5, 1.5);
    p.drawLine(QPointF(size.width() / 2, screen.bottom()), QPointF(size.width() / 2, size.height() - 1));
    p.drawLine(QPointF(size.width() * 0.25, size.height() - 0.5), QPointF(size.width() * 0.75, size.height() - 0.5));
}

// The login window's background: a light pattern of fine diagonal lines.
void loginBackground(QPainter &p, const QSizeF &size)
{
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(0xf6, 0xf8, 0xfa));
    p.setPen(QPen(QColor(0xe6, 0xec, 0xf0), 1));
    // The lines start one height to the left of the origin, so the 45-degree diagonals also cover
    // the left corner; they are spaced 6 pixels apart.
    for (qreal x = -size.height(); x < size.width(); x += 6)
        p.drawLine(QPointF(x, size.height()), QPointF(x + size.height(), 0));
}

void alertIcon(QPainter &p, const QSizeF &size)
{
    QPolygonF triangle;
    // The triangle's apex is at the top middle, with its base along the bottom, all 1 pixel inside
    // the edges.
    triangle << QPointF(size.width() / 2, 1) << QPointF(size.width() - 1, size.height() - 1)
             << QPointF(1, size.height() - 1);
    p.setPen(QPen(QColor(0x9a, 0x6a, 0x00), 1));
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    p.drawPolygon(triangle);
    // The stroke is a tenth of the width, 3.2 pixels for the 32-pixel icon, with round caps so the
    // dot below shows as a round point.
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x00), size.width() / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size.width() / 2, size.height() * 0.38), QPointF(size.width() / 2, size.height() * 0.66));
    p.drawPoint(QPointF(size.width() / 2, size.height() * 0.8));
}

struct Artwork
{
    QSize size;
    Drawing draw;
};

const QHash<QString, Artwork> &artworks()
{
    // Built once, on the first call, as a function-local static, so later calls reuse the same
    // table.
    static const QHash<QString, Artwork> table = [] {
        const QSize tab(28, 28);
        const QSize small(16, 16);
        const QSize switchSize(72, 22);
        return QHash<QString, Artwork>{
            {QStringLiteral("TXTab_Backup.png"),
             {tab, tile([](QPainter &p, const QRectF &r) { arrowGlyph(p, r, true); })}},
            {QStringLiteral("TXTab_Restore.png"),
             {tab, tile([](QPainter &p, const QRectF &r) { arrowGlyph(p, r, false); })}},
            {QStringLiteral("TXTab_Log.png"), {tab, tile(documentGlyph)}},
            {QStringLiteral("backup12px.png"),
             {small, tile([](QPainter &p, const QRectF &r) { arrowGlyph(p, r, true); })}},
            {QStringLiteral("schedule12px.png"), {small, tile(clockGlyph)}},
            {QStringLiteral("restore12px.png"),
             {small, tile([](QPainter &p, const QRectF &r) { arrowGlyph(p, r, false); })}},
            {QStringLiteral("search12px.png"), {small, tile(magnifierGlyph)}},
            {QStringLiteral("trash12px.png"), {small, tile(trashGlyph)}},
            {QStringLiteral("rename12px.png"), {small, tile(pencilGlyph)}},
            {QStringLiteral("cdp12px.png"), {small, tile(cycleGlyph)}},
            {QStringLiteral("archcleanup12px.png"), {small, tile(broomGlyph)}},
            {QStringLiteral("putback12px.png"),
             {small, tile([](QPainter &p, const QRectF &r) { arrowGlyph(p, r, false); })}},
            {QStringLiteral("archive12px.png"), {small, tile(cycleGlyph)}},
            {QStringLiteral("default12px.png"), {small, tile(dotGlyph)}},
            {QStringLiteral("txexp_switchbg_backup.png"),
             {switchSize, [](QPainter &p, const QSizeF &s) { switchTrack(p, s, true); }}},
            {QStringLiteral("txexp_switchbg_sync.png"),
             {switchSize, [](QPainter &p, const QSizeF &s) { switchTrack(p, s, false); }}},
            {QStringLiteral("txexp_switchico_backupsel.png"),
             {switchSize, [](QPainter &p, const QSizeF &s) { switchKnob(p, s, true); }}},
            {QStringLiteral("txexp_switchico_syncsel.png"),
             {switchSize, [](QPainter &p, const QSizeF &s) { switchKnob(p, s, false); }}},
            {QStringLiteral("txe_visualcue_togglesync.png"),
             {QSize(104, 22), [](QPainter &p, const QSizeF &s) { cue(p, s, QStringLiteral("Switch to sync")); }}},
            {QStringLiteral("txe_visualcue_togglebackup.png"),
             {QSize(104, 22), [](QPainter &p, const QSizeF &s) { cue(p, s, QStringLiteral("Switch to backup")); }}},
            {QStringLiteral("portable_logo.png"), {QSize(200, 30), portableLogo}},
            {QStringLiteral("TXMiniLogo.png"),
             {QSize(30, 30),
              [](QPainter &p, const QSizeF &s) {
                  // The brand icon is stretched over the whole square, and smooth transforms keep
                  // the scaled icon from looking jagged.
                  const QPixmap icon = ResourceImage::brandIcon();
                  p.setRenderHint(QPainter::SmoothPixmapTransform);
                  p.drawPixmap(QRectF(QPointF(0, 0), s), icon, icon.rect());
              }}},
            {QStringLiteral("ql_p_online_logo.png"), {QSize(24, 24), tile(cycleGlyph)}},
            {QStringLiteral("computer.png"), {QSize(10, 10), computer}},
            {QStringLiteral("LoginWinBg.png"), {QSize(48, 48), loginBackground}},
            {QStringLiteral("alert_icon_small.png"), {QSize(32, 32), alertIcon}},
        };
    }();
    return table;
}

}  // namespace

// Also used for the dark end of every tile and for the backup track.
QColor brandColour() { return Brand::pick(QStringLiteral("#1f5f7a"), QStringLiteral("#9b3f6b")); }

QPixmap image(const QString &name)
{
    // Names are matched exactly, including the ".png" ending.
    const auto drawing = artworks().constFind(name);
    if (drawing != artworks().constEnd())
        return drawn(drawing->size, drawing->draw);
    // Names not in the table are loaded from the resources folder instead.
    return ResourceImage::load(name);
}

}  // namespace ClientArtwork
