#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The shapes of a user's selection that every backup (Backup Now, the tray's Backup now, Run
// Now, the daemon's job) must read alike: each case writes the set and the Time Machine list
// and says what the selection then is.
struct SelectionCase
{
    enum class Shape
    {
        Files,         // the two files as written
        ForeignList,   // the Time Machine list belongs to another user
        LinkedSet,     // a link in the set file's place, to a sound list of the user's
        LinkedList,    // a link in the Time Machine list's place, to a sound list of the user's
        DanglingList,  // a link in the Time Machine list's place, pointing nowhere
    };
    const char *name;
    QByteArray set;          // the set file's bytes
    QByteArray timeMachine;  // the Time Machine list's bytes; empty: no list
    Shape shape;
    QString refusalStart;  // how the refusal begins, naming the file at fault; "" when none
    QStringList paths;     // what is backed up when there is no refusal
    QString leftOut;       // how the reason a list was left out begins; "" when none was

    // Writes the two files as the case has them (a foreign list needs root, as CI runs).
    void arrange(const QString &setFile, const QString &timeMachineList) const;
};

// The cases over the two files: a cut set, a cut Time Machine list, a Time Machine list another
// user wrote (left out), links in either file's place (told as links: a set refused, a list left
// out), an empty set, and a sound pair. The set holds `setPath` where it is sound, the list `listPath`.
std::vector<SelectionCase> selectionCases(const QString &setFile, const QString &timeMachineList,
                                          const QString &setPath, const QString &listPath);
