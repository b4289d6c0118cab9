#include "TrabalhosEtiqueta.h"

#include "ConclusaoEtiqueta.h"
#include "TGeraEtiquetaTesteira.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcTrabalhos, "producao.labels.jobs")

// Free threads kept for the next jobs: the line labels one box at a time,
// with now and then an error label beside it.
constexpr std::ptrdiff_t kLivresMantidos = 2;

// What a label thread shares with the registry. Shared, so that a thread let
// go at shutdown keeps it after the registry is gone.
struct Vaga {
    std::mutex mutex;
    std::condition_variable chamada;
    // Handed in and not taken yet.
    std::unique_ptr<TGeraEtiquetaTesteira> entregue;
    // Closed: the thread ends once it has no job.
    bool fechada = false;
};

// Takes the jobs handed in, one after another, until the place is closed.
void atender(const std::shared_ptr<Vaga> &vaga)
{
    for (;;) {
        std::unique_ptr<TGeraEtiquetaTesteira> trabalho;
        {
            std::unique_lock lock(vaga->mutex);
            vaga->chamada.wait(lock, [&vaga] { return vaga->entregue || vaga->fechada; });
            // A job handed in runs even when the place was closed meanwhile.
            if (!vaga->entregue)
                return;
            trabalho = std::move(vaga->entregue);
        }
        trabalho->Execute();
        trabalho.reset();
    }
}

// A label thread of the registry and the completion of the job handed to it
// last. Gone, it closes: the thread is joined once its job has ended (the
// job's last step is to mark itself finished, so the join returns at once),
// or let go while the job still runs.
class Posto {
public:
    explicit Posto(std::unique_ptr<TGeraEtiquetaTesteira> trabalho)
        : m_vaga(std::make_shared<Vaga>()), m_conclusao(trabalho->conclusao())
    {
        m_vaga->entregue = std::move(trabalho);
        m_thread = std::thread([vaga = m_vaga] { atender(vaga); });
    }
    ~Posto()
    {
        {
            std::lock_guard lock(m_vaga->mutex);
            m_vaga->fechada = true;
        }
        m_vaga->chamada.notify_one();
        m_conclusao->processoTerminado() ? m_thread.join() : m_thread.detach();
    }
    Posto(const Posto &) = delete;
    Posto &operator=(const Posto &) = delete;

    // Free for another job: the last one handed in has ended.
    bool livre() const { return m_conclusao->processoTerminado(); }
    const std::shared_ptr<ConclusaoEtiqueta> &conclusao() const { return m_conclusao; }

    // Only while free.
    void entregar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho)
    {
        {
            std::lock_guard lock(m_vaga->mutex);
            m_conclusao = trabalho->conclusao();
            m_vaga->entregue = std::move(trabalho);
        }
        m_vaga->chamada.notify_one();
    }

private:
    std::shared_ptr<Vaga> m_vaga;
    std::shared_ptr<ConclusaoEtiqueta> m_conclusao;
    std::thread m_thread;
};

// Closes its threads when it goes, at the latest with the process, so that
// no thread outlives the registry unjoined.
class Registro {
public:
    void iniciar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho)
    {
        // Threads freed by a burst of jobs are not all kept; they are joined
        // outside the lock.
        std::list<Posto> dispensados;
        std::lock_guard lock(mutex);
        auto livre =
            std::find_if(postos.begin(), postos.end(), [](const Posto &p) { return p.livre(); });
        if (livre != postos.end())
            livre->entregar(std::move(trabalho));
        else
            postos.emplace_back(std::move(trabalho));
        std::ptrdiff_t livres =
            std::count_if(postos.cbegin(), postos.cend(), [](const Posto &p) { return p.livre(); });
        for (auto it = postos.begin(); livres > kLivresMantidos && it != postos.end();) {
            if (it->livre()) {
                dispensados.splice(dispensados.end(), postos, it++);
                --livres;
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex;
    std::list<Posto> postos;
};

Registro &registro()
{
    static Registro r;
    return r;
}

} // namespace

void TrabalhosEtiqueta::iniciar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho)
{
    registro().iniciar(std::move(trabalho));
}

int TrabalhosEtiqueta::emAndamento()
{
    Registro &r = registro();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(std::count_if(r.postos.cbegin(), r.postos.cend(),
                                          [](const Posto &p) { return !p.livre(); }));
}

bool TrabalhosEtiqueta::encerrar(int milissegundos)
{
    Registro &r = registro();
    std::list<Posto> postos;
    {
        std::lock_guard lock(r.mutex);
        postos.splice(postos.end(), r.postos);
    }
    std::vector<std::shared_ptr<ConclusaoEtiqueta>> trabalhos;
    for (const Posto &p : postos)
        if (!p.livre())
            trabalhos.push_back(p.conclusao());
    for (const auto &t : trabalhos)
        t->solicitarTermino();

    auto todosTerminaram = [&trabalhos] {
        return std::all_of(trabalhos.cbegin(), trabalhos.cend(),
                           [](const auto &t) { return t->processoTerminado(); });
    };
    const QDeadlineTimer prazo(milissegundos);
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The jobs may be waiting for this thread (screen updates,
        // messages): keep serving it while they finish.
        QEventLoop loop;
        QObject contexto;
        for (const auto &t : trabalhos)
            QObject::connect(t.get(), &ConclusaoEtiqueta::terminado, &contexto, [&] {
                if (todosTerminaram())
                    loop.quit();
            });
        QTimer::singleShot(milissegundos, &loop, &QEventLoop::quit);
        if (!todosTerminaram())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        for (const auto &t : trabalhos)
            t->aguardar(static_cast<int>(prazo.remainingTime()));
    }

    const bool todos = todosTerminaram();
    if (!todos)
        qCCritical(lcTrabalhos) << "label jobs still running after" << milissegundos
                                << "ms; their threads are let go";
    // Joins the threads whose job ended and lets the others go.
    postos.clear();
    return todos;
}
