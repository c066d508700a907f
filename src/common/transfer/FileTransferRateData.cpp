/*
 * Lists the two keys of a bandwidth test's result line with the field each fills, for
 * TextFieldsHandler to read.
 */
#include "common/transfer/FileTransferRateData.h"

const QList<FileTransferRateData::Field> &FileTransferRateData::fields()
{
    static const QList<Field> fields{{u"trf_type", &FileTransferRateData::mFileTransferType},
                                     {u"trf_rate", &FileTransferRateData::mFileTransferRate}};
    return fields;
}
