#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QPixmap;

// What every picture program here does alike: it starts as the client's programs start, writes its
// pictures as PNG files into the folder its first argument names, and lets a window settle before
// it is grabbed.
namespace ShotProgram {

// Starts the program `name`: its application, then its context once the brand's text table can be
// read (else 1), then the folder its first argument names, made (without one, "usage: <name>
// <folder>" on the standard error and 2); `shoot` takes that folder and gives the exit status.
int run(int argc, char *argv[], const char *name, const std::function<int(const QString &folder)> &shoot);

// Lets queued layout, paint and log-reading work run before a window is grabbed.
void settle(std::chrono::milliseconds time = std::chrono::milliseconds(100));

// Writes the picture as "<folder>/<name>.png"; false, told on the standard error, where it cannot.
bool save(const QString &folder, const QString &name, const QPixmap &picture);

}  // namespace ShotProgram
