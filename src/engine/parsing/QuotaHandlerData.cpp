/*
 * Maps the engine's quota keys to fields: the column name and the element name of one figure fill
 * the same field, so both line forms give the same reading.
 */
#include "engine/parsing/QuotaHandlerData.h"

const QList<QuotaHandlerData::Field> &QuotaHandlerData::fields()
{
    static const QList<Field> fields{{u"quota_used", &QuotaHandlerData::mUsedQuota},
                                     {u"usedquota", &QuotaHandlerData::mUsedQuota},
                                     {u"files_count", &QuotaHandlerData::mTotalFilesCount},
                                     {u"filecount", &QuotaHandlerData::mTotalFilesCount},
                                     {u"totalquota", &QuotaHandlerData::mTotalQuota}};
    return fields;
}
