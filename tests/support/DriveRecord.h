#pragma once

#include <QString>

#include <functional>
#include <optional>

// A drive image on record while the test program that made it runs: a file in a folder every
// test program shares, naming the image's folder and its mount point, locked by that program for
// as long as it lives. The kernel drops the lock when the program ends, a kill at its time limit
// too, so a record whose lock is free names what an ended program left mounted and attached.
class DriveRecord
{
public:
    struct Drive
    {
        QString imageFolder;
        QString mountPoint;
    };

    // Puts the drive on record, before any of it exists; isValid() tells whether it is.
    explicit DriveRecord(const Drive &drive);
    // Takes the drive off record.
    ~DriveRecord();

    DriveRecord(const DriveRecord &) = delete;
    DriveRecord &operator=(const DriveRecord &) = delete;

    bool isValid() const { return m_descriptor >= 0; }
    QString reason() const { return m_reason; }

    // Hands each drive whose program has ended to release, holding its record meanwhile so that
    // no other program releases it too; the record goes once release answers true.
    static void forEachLeftover(const std::function<bool(const Drive &)> &release);

private:
    QString m_path;
    QString m_reason;
    int m_descriptor = -1;
};
