#include "SinaisDeParada.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The handler may only write to a descriptor: one pipe for the process.
int g_pipeSinais[2] = {-1, -1};

extern "C" void aoReceberSinal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(g_pipeSinais[1], &byte, 1);
}

} // namespace

SinaisDeParada::SinaisDeParada()
{
    if (g_pipeSinais[0] >= 0)
        throw std::logic_error("the stop signals are already taken");
    if (::pipe2(g_pipeSinais, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    struct sigaction acao {};
    acao.sa_handler = aoReceberSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &acao, &m_int);
    ::sigaction(SIGTERM, &acao, &m_term);
    m_notificador = std::make_unique<QSocketNotifier>(g_pipeSinais[0], QSocketNotifier::Read);
}

SinaisDeParada::~SinaisDeParada()
{
    m_notificador.reset();
    ::sigaction(SIGINT, &m_int, nullptr);
    ::sigaction(SIGTERM, &m_term, nullptr);
    ::close(g_pipeSinais[0]);
    ::close(g_pipeSinais[1]);
    g_pipeSinais[0] = g_pipeSinais[1] = -1;
}

void SinaisDeParada::aoParar(QObject *contexto, std::function<void()> parar)
{
    QObject::connect(m_notificador.get(), &QSocketNotifier::activated, contexto,
                     [parar = std::move(parar)] {
                         char bytes[16];
                         while (::read(g_pipeSinais[0], bytes, sizeof bytes) > 0) {
                         }
                         parar();
                     });
}
