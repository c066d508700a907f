#pragma once

#include "common/transfer/TextFieldsHandler.h"

#include <QString>

// One line of a delete run: what happened ("deleted") to which item, and the
// closing count of deleted items. Fields are null until a line carries them.
class DeleteHandlerData : public TextFieldsHandler<DeleteHandlerData>
{
public:
    QString operationStatus() const { return mOperationStatus; }
    void setOperationStatus(const QString &value) { mOperationStatus = value; }
    QString fileName() const { return mFileName; }
    void setFileName(const QString &value) { mFileName = value; }
    QString totalItemsDeleted() const { return mTotalItemsDeleted; }
    void setTotalItemsDeleted(const QString &value) { mTotalItemsDeleted = value; }

private:
    friend TextFieldsHandler;
    static const QList<Field> &fields();

    QString mOperationStatus;
    QString mFileName;
    QString mTotalItemsDeleted;
};
