#include "engine/parsing/QuotaHandlerData.h"

void QuotaHandlerData::Data(QStringView value, QStringView key)
{
    if (key == u"quota_used" || key == u"usedquota")
        mUsedQuota = value.toString();
    else if (key == u"files_count" || key == u"filecount")
        mTotalFilesCount = value.toString();
    else if (key == u"totalquota")
        mTotalQuota = value.toString();
}

void QuotaHandlerData::ClearData()
{
    mUsedQuota.clear();
    mTotalFilesCount.clear();
    mTotalQuota.clear();
}
