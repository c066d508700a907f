/*
 * Caps what a run may write: grant clips to the bytes left, and spend subtracts down to zero, both
 * under one mutex.
 */
#include "txruvo/drive/DriveBudget.h"

#include <algorithm>

DriveBudget::DriveBudget(std::optional<quint64> capacity)
    : mLeft(capacity)
{}

quint64 DriveBudget::grant(quint64 wanted)
{
    QMutexLocker locker(&mLock);
    return mLeft ? std::min(wanted, *mLeft) : wanted;
}

void DriveBudget::spend(quint64 bytes)
{
    QMutexLocker locker(&mLock);
    if (mLeft)
        *mLeft -= std::min(bytes, *mLeft);
}
