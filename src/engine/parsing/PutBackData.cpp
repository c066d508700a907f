/*
 * Maps each key of a move-back line to the PutBackData field it fills, so the shared text-fields
 * handler can set that field.
 */
#include "engine/parsing/PutBackData.h"

const QList<PutBackData::Field> &PutBackData::fields()
{
    static const QList<Field> fields{{u"op", &PutBackData::mOp},
                                     {u"fname", &PutBackData::mFname},
                                     {u"tot_items_moved", &PutBackData::mTotItemsMoved},
                                     {u"op_end", &PutBackData::mOpEnd}};
    return fields;
}
