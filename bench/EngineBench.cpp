// Round trips through the engine: an operation queued, adopted by a task thread, its one job
// taken by a job thread and its result handled, up to finished() on the client's thread.
// No job thread holds a connection, so every job comes back at once as its own result: what
// is measured is the engine alone, sockets, threads, binary JSON and the queued state change.

#include "engine/IOperationSimple.h"
#include "engine/JobFormat.h"
#include "engine/OperationManager.h"
#include "info/Config.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSharedPointer>
#include <QVector>

using namespace Norvik::Cloud;

namespace {

class OneJobOperation : public IOperationSimple
{
public:
    explicit OneJobOperation(const QMap<QString, QVariant>& config)
        : IOperationSimple(QStringLiteral("Bench"), config, nullptr)
    {
    }

protected:
    QJsonDocument execJob() override
    {
        m_phase = PhaseSent;
        return QJsonDocument(createJob(QStringLiteral("bench")));
    }
    void execResult(const QJsonObject& result) override
    {
        m_phase = PhaseDone;
        failWithResult(result);
    }
};

// A configuration of the usual size (id, endpoint, credentials, region) that names no cloud
// type, so that no connection is made and every job comes straight back.
QMap<QString, QVariant> benchConfig()
{
    return {{Config::Id, QUuid::createUuid()},
            {Api::Config::Http::Endpoint, QStringLiteral("https://s3.example.com")},
            {Config::AmazonS3Like::AccessKey, QStringLiteral("AKIAIOSFODNN7EXAMPLE")},
            {Config::AmazonS3Like::SecretKey, QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY")},
            {Config::AmazonS3Like::Region, QStringLiteral("eu-central-1")}};
}

// Keeps a fixed number of operations in flight: each finished one is replaced at once.
class InFlightWindow
{
public:
    InFlightWindow(int size)
        : m_config(benchConfig())
    {
        for (int i = 0; i < size; ++i)
            startOne();
    }

    void waitForCompletions(qint64 count)
    {
        const qint64 target = m_completed + count;
        while (m_completed < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Lets the operations in flight end, so that the next run starts on an idle engine.
    void drain()
    {
        m_refill = false;
        while (m_completed < m_started)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (const auto& operation : m_operations)
            operation->remove();
        m_operations.clear();
    }

    qint64 completed() const { return m_completed; }

private:
    void startOne()
    {
        QSharedPointer<IOperation> operation(new OneJobOperation(m_config));
        QObject::connect(operation.data(), &IOperation::finished, [this] {
            ++m_completed;
            if (m_refill)
                startOne();
        });
        OperationManager::instance().registerOperation(operation);
        // Kept until drain(): an operation must not be destroyed inside its own signal.
        m_operations.append(operation);
        ++m_started;
        operation->exec();
    }

    QMap<QString, QVariant> m_config;
    QVector<QSharedPointer<IOperation>> m_operations;
    qint64 m_started = 0;
    qint64 m_completed = 0;
    bool m_refill = true;
};

void BM_RoundTrip(benchmark::State& state)
{
    const QMap<QString, QVariant> config = benchConfig();
    for (auto _ : state) {
        QSharedPointer<IOperation> operation(new OneJobOperation(config));
        QEventLoop loop;
        QObject::connect(operation.data(), &IOperation::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        OperationManager::instance().registerOperation(operation);
        operation->exec();
        loop.exec();
        operation->remove();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

void BM_OperationsInFlight(benchmark::State& state)
{
    InFlightWindow window(int(state.range(0)));
    for (auto _ : state)
        window.waitForCompletions(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["threads"] = OperationManager::threadCount();
    window.drain();
}
BENCHMARK(BM_OperationsInFlight)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Starts the pool (and sleeps one second) before anything is timed.
    OperationManager::instance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OperationManager::instance().stop();
    return 0;
}
