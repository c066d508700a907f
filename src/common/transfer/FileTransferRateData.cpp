#include "common/transfer/FileTransferRateData.h"

void FileTransferRateData::Data(QStringView value, QStringView key)
{
    if (key == QLatin1String("trf_type"))
        mFileTransferType = value.toString();
    else if (key == QLatin1String("trf_rate"))
        mFileTransferRate = value.toString();
}

void FileTransferRateData::ClearData()
{
    mFileTransferType.clear();
    mFileTransferRate.clear();
}
