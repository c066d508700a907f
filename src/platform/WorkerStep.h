#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// Work that would hold the window up (an engine run, a key derivation) done on a worker thread,
// one step at a time, its result handed back in the owner's thread in a later turn of its event
// loop. A step started after it, cancel() or the owner's end drops a step's result: the work
// itself still runs to its end on the worker, and the owner's end waits for it.
class WorkerStep
{
public:
    WorkerStep();
    ~WorkerStep();
    WorkerStep(const WorkerStep &) = delete;
    WorkerStep &operator=(const WorkerStep &) = delete;

    // Runs `work` on the worker, then `then` in this object's thread unless dropped meanwhile.
    void start(std::function<void()> work, std::function<void()> then);
    template <typename Result>
    void start(std::function<Result()> work, std::function<void(Result)> then)
    {
        auto result = std::make_shared<std::optional<Result>>();
        start([work = std::move(work), result] { result->emplace(work()); },
              [then = std::move(then), result] { then(std::move(**result)); });
    }
    // Drops the result of the step started last.
    void cancel();
    // Whether a step's result is still awaited.
    bool isWaiting() const { return mWaiting; }

private:
    QObject mReceiver;  // results are queued to it: none arrives once it is gone
    QThreadPool mWorker;
    quint64 mStep = 0;
    bool mWaiting = false;
};
