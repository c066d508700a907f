#include "engine/parsing/PutBackData.h"

void PutBackData::Data(QStringView value, QStringView key)
{
    if (key == u"op")
        mOp = value.toString();
    else if (key == u"fname")
        mFname = value.toString();
    else if (key == u"tot_items_moved")
        mTotItemsMoved = value.toString();
    else if (key == u"op_end")
        mOpEnd = value.toString();
}

void PutBackData::ClearData()
{
    mOp.clear();
    mFname.clear();
    mTotItemsMoved.clear();
    mOpEnd.clear();
}
