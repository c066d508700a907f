#pragma once

#include "common/transfer/DataHandler.h"

#include <QString>
#include <QVarLengthArray>

#include <array>

// One progress line of a backup, restore, version restore or index rebuild,
// as the engine writes it: every field is unconverted text, null while the
// line did not carry it. Each field's name is also the key that fills it.
// Thousands of lines come in a read, so the record keeps its values one after
// another in one array and hands out views into it: a view is valid until the
// record next changes. A progress line's values fit in the array's own room;
// a record read again keeps any room it had to take.
class FileTransferData : public DataHandler
{
public:
    void Data(QStringView value, QStringView key) override;
    void ClearData() override;

    // For traces: the fields that name the file on the drive.
    QString description() const;

    QStringView offset() const { return field(Offset); }
    QStringView size() const { return field(Size); }
    QStringView tottrf_sz() const { return field(TotalTransferred); }
    QStringView tot_sz() const { return field(TotalSize); }
    QStringView cum_size() const { return field(CumulativeSize); }
    QStringView per() const { return field(Percentage); }
    QStringView rate_trf() const { return field(Rate); }
    QStringView remain_time() const { return field(RemainingTime); }
    QStringView trf_type() const { return field(TransferType); }  // "FULL", "INCREMENTAL", "FILE IN SYNC"
    QStringView fname() const { return field(FileName); }
    QStringView file_ver() const { return field(FileVersion); }
    QStringView mpc() const { return field(ComputerName); }
    QStringView enc_name() const { return field(EncodedName); }
    QStringView folder_id() const { return field(FolderId); }
    QStringView mod_time() const { return field(ModificationTime); }

private:
    // In the order in which the engine writes the keys (see FileTransferData.cpp).
    enum Field
    {
        Offset,
        Size,
        TotalTransferred,
        TotalSize,
        CumulativeSize,
        Percentage,
        Rate,
        RemainingTime,
        TransferType,
        FolderId,
        ComputerName,
        EncodedName,
        FileVersion,
        FileName,
        ModificationTime,
        FieldCount
    };

    // Where a field's value lies in mValues; a start of -1: not carried.
    struct Span
    {
        qsizetype start = -1;
        qsizetype length = 0;
    };

    QStringView field(Field field) const;

    QVarLengthArray<QChar, 256> mValues;
    std::array<Span, FieldCount> mSpans;
    int mNextField = 0;  // the field whose key is looked for first
};
