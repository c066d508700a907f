/*
 * Sets up a red, wrapped, mouse-selectable note that starts hidden; setting text shows it unless
 * the text is empty.
 */
#include "desktop/kit/views/WarningNote.h"

WarningNote::WarningNote(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleSheet(QStringLiteral("color: #b00000;"));
    hide();
}

void WarningNote::setNote(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
