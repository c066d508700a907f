/*
 * Shared start, wait and save helpers for the picture programs. `run` builds the application and
 * the context, checks for the folder argument, makes the folder and hands it to the shooting
 * function. `settle` blocks while events keep running, and `save` writes a PNG.
 */
#include "ShotProgram.h"

#include "common/context/ProgramContext.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

namespace ShotProgram {

int run(int argc, char *argv[], const char *name, const std::function<int(const QString &folder)> &shoot)
{
    // The application is built first, since the context and every widget after it need one.
    QApplication app(argc, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext program;
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << name << " <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Makes every missing parent folder, for example "out/a/b".
    QDir().mkpath(folder);
    return shoot(folder);
}

void settle(std::chrono::milliseconds time)
{
    // A nested loop that the single-shot timer quits, so queued paints and timers run while the
    // caller waits. The default wait is 100 ms.
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QString &folder, const QString &name, const QPixmap &picture)
{
    // For folder "out" and name "login-window" the path is "out/login-window.png". The format
    // follows from the suffix.
    const QString path = folder + '/' + name + QStringLiteral(".png");
    if (picture.save(path))
        return true;
    QTextStream(stderr) << "could not write " << path << '\n';
    return false;
}

}  // namespace ShotProgram
