/*
 * Maps the delete line's keys "op", "fname" and "tot_items_deleted" to the members the
 * TextFieldsHandler base fills.
 */
#include "engine/parsing/DeleteHandlerData.h"

const QList<DeleteHandlerData::Field> &DeleteHandlerData::fields()
{
    static const QList<Field> fields{{u"op", &DeleteHandlerData::mOperationStatus},
                                     {u"fname", &DeleteHandlerData::mFileName},
                                     {u"tot_items_deleted", &DeleteHandlerData::mTotalItemsDeleted}};
    return fields;
}
