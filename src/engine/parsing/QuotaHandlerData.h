#pragma once

#include "common/transfer/TextFieldsHandler.h"

#include <QString>

// The account's storage figures as the engine reports them, in either its
// column form ("quota_used", "files_count") or its element form ("usedquota",
// "filecount", "totalquota"). Fields are null until a line carries them.
class QuotaHandlerData : public TextFieldsHandler<QuotaHandlerData>
{
public:
    QString usedQuota() const { return mUsedQuota; }
    void setUsedQuota(const QString &value) { mUsedQuota = value; }
    QString totalFilesCount() const { return mTotalFilesCount; }
    void setTotalFilesCount(const QString &value) { mTotalFilesCount = value; }
    QString totalQuota() const { return mTotalQuota; }
    void setTotalQuota(const QString &value) { mTotalQuota = value; }

private:
    friend TextFieldsHandler;
    static const QList<Field> &fields();

    QString mUsedQuota;
    QString mTotalFilesCount;
    QString mTotalQuota;
};
