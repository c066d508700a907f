/*
 * Paints scroll bars for a proxy style, and passes every other complex control to the base style.
 * drawComplexControl fills the bar's slot with a gradient and an outline. It then asks
 * subControlRect for the two arrow buttons and the slider, and hands those rectangles to drawArrow
 * and drawKnob. The painter state is saved once around the whole bar. drawKnob saves again around
 * its own clip, so the outline it strokes afterwards is not clipped.
 */
#include "monitor/views/drawing/iTunesScrollerStyle.h"

#include "monitor/views/drawing/CTGradient.h"
#include "monitor/views/drawing/MRGradientFill.h"

#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionSlider>

namespace {

// The knob's corner radius is the regular one when the knob, after its inset, is at least
// kSmallBarThickness across the bar, and the small one otherwise.
constexpr qreal kRegularKnobRadius = 6.5;
constexpr qreal kSmallKnobRadius = 4.5;
constexpr int kSmallBarThickness = 12;

}  // namespace

void iTunesScrollerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                             QPainter *painter, const QWidget *widget) const
{
    // The cast yields null for an option that is not a slider option, and then the base style
    // draws, as it does for any control other than a scroll bar.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool vertical = bar->orientation == Qt::Vertical;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The slot: light grey to white across the bar, with a light grey outline.
    const QRectF bounds = bar->rect;
    const QColor light(0xd3, 0xd3, 0xd3);
    // Each channel starts halfway between the grey and white: 0xd3 is about 0.827, so each channel
    // starts near 0.914 and runs to 1.
    const CTGradient slot = CTGradient::gradientWithBeginningColor(
        {(light.redF() + 1) / 2, (light.greenF() + 1) / 2, (light.blueF() + 1) / 2, 1}, {1, 1, 1, 1});
    // The angle follows the orientation, 0 for a vertical bar and 90 for a horizontal one, so the
    // shading runs across the bar either way.
    MRGradientFill::fillRect(*painter, slot, bounds, vertical ? 0 : 90);
    painter->setPen(QPen(light, 1));
    // The rectangle is inset by half a pixel so the 1-pixel pen lies on whole pixels inside the
    // bounds instead of straddling the edge.
    painter->drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));

    const auto part = [&](SubControl sub) { return QRectF(subControlRect(CC_ScrollBar, bar, sub, widget)); };
    drawArrow(*painter, part(SC_ScrollBarSubLine), vertical, true, bar->activeSubControls & SC_ScrollBarSubLine);
    drawArrow(*painter, part(SC_ScrollBarAddLine), vertical, false, bar->activeSubControls & SC_ScrollBarAddLine);
    // No knob is drawn when the range is empty (maximum not above minimum), since there is nothing
    // to scroll.
    if (bar->maximum > bar->minimum)
        drawKnob(*painter, part(SC_ScrollBarSlider), vertical);
    painter->restore();
}

void iTunesScrollerStyle::drawKnob(QPainter &painter, QRectF knob, bool vertical) const
{
    // Inset by a point at each side across the bar.
    knob = vertical ? knob.adjusted(1, 0, -1, 0) : knob.adjusted(0, 1, 0, -1);
    // A knob 2 points or less across the bar is empty after the inset and is skipped.
    if (knob.isEmpty())
        return;
    const qreal thickness = vertical ? knob.width() : knob.height();
    const QPainterPath path = MRGradientFill::bezierPathWithRoundedRect(
        knob, thickness >= kSmallBarThickness ? kRegularKnobRadius : kSmallKnobRadius);
    painter.save();
    // Clipping to the rounded path gives the rectangular gradient fill the knob's rounded shape.
    // The restore drops the clip before the outline is stroked, so the whole 1.5 pen width shows.
    painter.setClipPath(path);
    MRGradientFill::linearGradientFill(painter, knob, QColor::fromRgbF(89 / 255.0f, 105 / 255.0f, 131 / 255.0f),
                                       QColor::fromRgbF(0.75f, 0.80f, 0.85f), !vertical);
    painter.restore();
    painter.setPen(QPen(QColor(89, 105, 131), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void iTunesScrollerStyle::drawArrow(QPainter &painter, const QRectF &button, bool vertical, bool decrement,
                                    bool highlighted) const
{
    if (button.isEmpty())
        return;
    // A translucent dark wash covers the button. Two 1-pixel separators follow, drawn in the
    // highlight colour while this sub-control is active.
    painter.fillRect(button, QColor(64, 64, 64, 77));
    painter.setPen(
        QPen(highlighted ? QColor::fromRgbF(0.51f, 0.576f, 0.675f) : QColor::fromRgbF(0.663f, 0.663f, 0.663f), 1));
    if (vertical) {
        // On a vertical bar the separators run along the top and bottom edges, half a pixel
        // inwards so each covers one pixel row; a horizontal bar gets them on the left and right
        // edges instead.
        painter.drawLine(QPointF(button.left(), button.top() + 0.5), QPointF(button.right(), button.top() + 0.5));
        painter.drawLine(QPointF(button.left(), button.bottom() - 0.5), QPointF(button.right(), button.bottom() - 0.5));
    } else {
        painter.drawLine(QPointF(button.left() + 0.5, button.top()), QPointF(button.left() + 0.5, button.bottom()));
        painter.drawLine(QPointF(button.right() - 0.5, button.top()), QPointF(button.right() - 0.5, button.bottom()));
    }
    const QPointF c = button.center();
    const qreal towards = decrement ? -1 : 1;  // up or left for the decrement button
    // The tip sits 2.5 from the centre in the direction of towards, and the 7-wide base sits 3
    // back. Example: the decrement button of a vertical bar has towards -1, so the tip is at
    // c+(0,-2.5) and the base at c.y+3, pointing up.
    const QPolygonF triangle = vertical ? QPolygonF({c + QPointF(0, 2.5 * towards), c + QPointF(3.5, -3.0 * towards),
                                                     c + QPointF(-3.5, -3.0 * towards)})
                                        : QPolygonF({c + QPointF(2.5 * towards, 0), c + QPointF(-3.0 * towards, 3.5),
                                                     c + QPointF(-3.0 * towards, -3.5)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 64));
    painter.drawPolygon(triangle);
}
