#pragma once

#include <QString>
#include <QVariantMap>

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

// One progress report of a backup, restore or version restore, built from the
// engine's progress lines (FileTransferData) and passed typed to whoever
// follows the operation and to the drive's index (a stored file's report
// carries the stored copy's size and time). A field set for one line keeps its
// value for the next lines of the same read until it is set again.
// Its dictionary form uses the keys below.
class ProgressReport
{
public:
    enum Field
    {
        TotalFileCount,          // "totalFileCount"
        FileTransferedStatus,    // "fileTransferedStatus": "In Progress" or "Done"
        EncFilename,             // "encFilename"
        MpcName,                 // "mpcName"
        FolderID,                // "folderID"
        Filename,                // "filename"
        RelativePath,            // "relativePath"
        Filesize,                // "filesize"
        TansferMode,             // "tansferMode"
        Percentage,              // "percentage"
        Totalsize,               // "totalsize"
        Cumulativetransfersize,  // "cumulativetransfersize"
        TransferSpeed,           // "transferSpeed"
        Speed,                   // "speed"
        EstimatedTime,           // "estimatedTime"
        VersionNumber,           // "VersionNumber"
        FieldCount
    };

    // The status of a file the engine has finished.
    static inline const QString kDone = QStringLiteral("Done");
    static inline const QString kInProgress = QStringLiteral("In Progress");

    ProgressReport() = default;
    // A report with these fields set, in order.
    ProgressReport(std::initializer_list<std::pair<Field, QString>> fields)
    {
        for (const auto &[field, value] : fields)
            set(field, value);
    }

    // A value equal to the field's present one keeps the present text, so that
    // the reports sent share it rather than each holding a copy.
    void set(Field field, const QString &value)
    {
        if (differs(field, value))
            mFields[field] = value;
        if (field == Filesize)
            mFileBytes.reset();
    }
    // The same for a view: copied only when it differs.
    void set(Field field, QStringView value)
    {
        if (differs(field, value))
            mFields[field] = value.toString();
        if (field == Filesize)
            mFileBytes.reset();
    }
    // The file's size as its byte count: the text of Filesize is made only when
    // it is read, so that the many reports nobody shows cost no text.
    void setFileSize(quint64 bytes)
    {
        mFields[Filesize].reset();
        mFileBytes = bytes;
    }
    bool has(Field field) const { return mFields[field].has_value() || (field == Filesize && mFileBytes); }
    // The file's size as a byte count, when it was set as one.
    std::optional<quint64> fileBytes() const { return mFileBytes; }
    // The stored copy's modification time (seconds since the epoch) as the engine read it off the
    // drive when it stored the file; none when its line did not give it.
    void setStoredTime(std::optional<qint64> seconds) { mStoredTime = seconds; }
    std::optional<qint64> storedTime() const { return mStoredTime; }
    // The field's value; a null text while it was never set.
    QString value(Field field) const;
    bool isDone() const { return value(FileTransferedStatus) == kDone; }
    bool isEmpty() const;

    // The fields set so far under their keys (for traces and plists).
    QVariantMap toMap() const;

private:
    bool differs(Field field, QStringView value) const
    {
        const std::optional<QString> &present = mFields[field];
        return !present || present->isNull() != value.isNull() || *present != value;
    }

    std::array<std::optional<QString>, FieldCount> mFields;
    std::optional<quint64> mFileBytes;  // Filesize, when set as a number
    std::optional<qint64> mStoredTime;
};
// Thousands of reports are queued in one read: a list of them grows by moving its bytes.
Q_DECLARE_TYPEINFO(ProgressReport, Q_RELOCATABLE_TYPE);
