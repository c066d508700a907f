#pragma once

#include "common/transfer/TextFieldsHandler.h"

#include <QString>

// One line of a move to the original place: the operation done ("moved",
// "in_place") to which item, and the closing count of items moved. Fields
// are null until a line carries them.
class PutBackData : public TextFieldsHandler<PutBackData>
{
public:
    QString op() const { return mOp; }
    void setOp(const QString &value) { mOp = value; }
    QString fname() const { return mFname; }
    void setfname(const QString &value) { mFname = value; }
    QString totItemsMoved() const { return mTotItemsMoved; }
    void setTotItemsMoved(const QString &value) { mTotItemsMoved = value; }
    QString opEnd() const { return mOpEnd; }
    void setOpEnd(const QString &value) { mOpEnd = value; }

private:
    friend TextFieldsHandler;
    static const QList<Field> &fields();

    QString mOp;
    QString mFname;
    QString mTotItemsMoved;
    QString mOpEnd;
};
