#include "TrabalhosEtiqueta.h"

#include "ConclusaoEtiqueta.h"
#include "TGeraEtiquetaTesteira.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <list>
#include <mutex>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcTrabalhos, "producao.labels.jobs")

struct Trabalho {
    std::shared_ptr<ConclusaoEtiqueta> conclusao;
    std::thread thread;
};

// Joins the threads of finished jobs when it goes, at the latest with the
// process, so that no thread outlives the registry unjoined.
class Registro {
public:
    ~Registro()
    {
        std::lock_guard lock(mutex);
        for (Trabalho &t : trabalhos)
            if (t.thread.joinable())
                t.conclusao->processoTerminado() ? t.thread.join() : t.thread.detach();
    }

    // Joins and forgets the threads of jobs that have finished. The job's
    // last step is to mark itself finished, so the join returns at once.
    void recolher()
    {
        for (auto it = trabalhos.begin(); it != trabalhos.end();) {
            if (it->conclusao->processoTerminado()) {
                it->thread.join();
                it = trabalhos.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex;
    std::list<Trabalho> trabalhos;
};

Registro &registro()
{
    static Registro r;
    return r;
}

} // namespace

void TrabalhosEtiqueta::iniciar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho)
{
    Registro &r = registro();
    std::lock_guard lock(r.mutex);
    r.recolher();
    std::shared_ptr<ConclusaoEtiqueta> conclusao = trabalho->conclusao();
    r.trabalhos.push_back({conclusao, std::thread([t = std::move(trabalho)]() mutable {
                               t->Execute();
                               t.reset();
                           })});
}

int TrabalhosEtiqueta::emAndamento()
{
    Registro &r = registro();
    std::lock_guard lock(r.mutex);
    int n = 0;
    for (const Trabalho &t : r.trabalhos)
        if (!t.conclusao->processoTerminado())
            ++n;
    return n;
}

bool TrabalhosEtiqueta::encerrar(int milissegundos)
{
    Registro &r = registro();
    std::list<Trabalho> trabalhos;
    {
        std::lock_guard lock(r.mutex);
        trabalhos.splice(trabalhos.end(), r.trabalhos);
    }
    for (Trabalho &t : trabalhos)
        t.conclusao->solicitarTermino();

    auto todosTerminaram = [&trabalhos] {
        for (const Trabalho &t : trabalhos)
            if (!t.conclusao->processoTerminado())
                return false;
        return true;
    };
    const QDeadlineTimer prazo(milissegundos);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The jobs may be waiting for this thread (screen updates,
        // messages): keep serving it while they finish.
        QEventLoop loop;
        QObject contexto;
        for (Trabalho &t : trabalhos)
            QObject::connect(t.conclusao.get(), &ConclusaoEtiqueta::terminado, &contexto, [&] {
                if (todosTerminaram())
                    loop.quit();
            });
        QTimer::singleShot(milissegundos, &loop, &QEventLoop::quit);
        if (!todosTerminaram())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        for (Trabalho &t : trabalhos)
            t.conclusao->aguardar(static_cast<int>(prazo.remainingTime()));
    }

    bool todos = true;
    for (Trabalho &t : trabalhos) {
        if (t.conclusao->processoTerminado()) {
            t.thread.join();
        } else {
            todos = false;
            t.thread.detach();
        }
    }
    if (!todos)
        qCCritical(lcTrabalhos) << "label jobs still running after" << milissegundos
                                << "ms; their threads are let go";
    return todos;
}
