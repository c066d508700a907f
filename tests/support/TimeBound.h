#pragma once

#include <QtGlobal>

// The longest a step may take where a test asserts that it ends promptly: the bound it has on a
// quiet machine, stretched by how busy the machine is when the bound is read (a step shares each
// core with as many runnable tasks as the load average per core, once that passes one). The
// sanitizer build's programs run about three times slower, so its bounds are three times as long
// (as its CTest time-outs are).
qint64 timeBound(qint64 milliseconds);
