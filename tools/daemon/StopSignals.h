#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// SIGTERM and SIGINT, told on the thread of the event loop as soon as it runs: the handler only
// writes a byte to a pipe the loop watches. One per program.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; false (with the reason in *error) when the pipe cannot be made.
    bool install(QString *error);
    ~StopSignals() override;

signals:
    void received();

private:
    int mPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> mNotifier;
};
