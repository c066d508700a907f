/*
 * Builds the services the main controller is handed: a maker of the index worker, a quota query of
 * the engine and a launcher of other programs. Each quota query lives in a QuotaRun, which holds
 * the caller's callback and is its own controller's delegate. The runs sit in a list shared by
 * every copy of the query lambda, so a run outlives the delegate call its controller makes to it.
 */
#include "client/shell/main/ProgramServices.h"

#include "client/shell/main/TarnixIndexWorker.h"
#include "engine/controllers/RuvoQuotaController.h"
#include "engine/controllers/RuvoQuotaControllerDelegateProtocol.h"

#include <QProcess>

#include <list>

namespace {

using QuotaDone = std::function<void(const QuotaAnswer &)>;

// One quota query of the engine, kept until it has answered.
class QuotaRun : public RuvoQuotaControllerDelegateProtocol
{
public:
    explicit QuotaRun(QuotaDone answer)
        : mAnswer(std::move(answer))
    {}

    RuvoQuotaController &controller() { return mController; }
    // A run counts as answered once answer() has emptied mAnswer.
    bool hasAnswered() const { return !mAnswer; }

    void RuvoQuotaCalculationDidFinishSuccessfully(RuvoQuotaController *, const QVariantMap &output) override
    {
        answer(QuotaAnswer(output));
    }
    void RuvoQuotaCalculationDidFailWithError(const QString &error, RuvoQuotaController *controller) override
    {
        QuotaAnswer failed(std::nullopt, error);
        failed.keyRefused = controller->isKeyRefused();
        answer(failed);
    }

private:
    void answer(const QuotaAnswer &output)
    {
        // The callback is moved out before it is called, so the run already counts as answered
        // while the callback runs.
        const QuotaDone answer = std::exchange(mAnswer, {});
        answer(output);
    }

    QuotaDone mAnswer;
    RuvoQuotaController mController;
};

using QuotaRuns = std::list<std::unique_ptr<QuotaRun>>;

// Starts a query; an answered one is released at the next query, once its controller has returned.
void measureQuota(QuotaRuns &runs, TXMainController &account, QuotaDone answer)
{
    // Answered runs are released only here, at the next query, never inside answer(), because
    // their controller is still on the call stack when it reports to its delegate.
    runs.remove_if([](const std::unique_ptr<QuotaRun> &run) { return run->hasAnswered(); });
    QuotaRun &run = *runs.emplace_back(std::make_unique<QuotaRun>(std::move(answer)));
    // The account fills the controller's user and proxy before the delegate is set and the
    // calculation is started.
    account.fillEngineController(run.controller());
    run.controller().setDelegate(&run);
    run.controller().runCalQuota();
}

}  // namespace

TXMainControllerServices ProgramServices::programServices()
{
    TXMainControllerServices services;
    services.makeIndexWorker = [] { return std::make_unique<TarnixIndexWorker>(); };
    // The list is held by a shared pointer, so every copy of this lambda uses the same runs and
    // keeps them alive.
    services.measureQuota = [runs = std::make_shared<QuotaRuns>()](TXMainController &account, QuotaDone answer) {
        measureQuota(*runs, account, std::move(answer));
    };
    // Starts the program detached with no arguments and returns whether it could be started.
    services.startProgram = [](const QString &program) { return QProcess::startDetached(program, {}); };
    return services;
}
