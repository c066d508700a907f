#pragma once

#include <QLabel>

// A line of red text that tells why something cannot be done (a file that cannot be read),
// wrapped to its width and shown only while it has something to say.
class WarningNote : public QLabel
{
public:
    explicit WarningNote(QWidget *parent = nullptr);

    // Shows the text; "" hides the note.
    void setNote(const QString &text);
};
