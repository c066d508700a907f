/*
 * Sets the date-time editor to show 24-hour hours, minutes and seconds.
 */
#include "monitor/views/schedules/TimePicker.h"

TimePicker::TimePicker(QWidget *parent)
    : QDateTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
}
