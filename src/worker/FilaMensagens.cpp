#include "FilaMensagens.h"

#include "EnlacesAquisicao.h"
#include "TThreadLeitura.h"
#include "TextoRecebido.h"

#include <algorithm>

void FilaMensagens::entrega(const QStringList &mensagens, TextoRecebido &campo, quint64 conexao)
{
    for (const QString &mensagem : mensagens) {
        {
            const std::lock_guard trava(m_mutex);
            m_fila.push_back({mensagem, conexao});
            const auto daConexao = [conexao](const Mensagem &m) { return m.conexao == conexao; };
            if (std::size_t(std::count_if(m_fila.begin(), m_fila.end(), daConexao)) > kMaximoFila) {
                const auto maisAntiga = std::find_if(m_fila.begin(), m_fila.end(), daConexao);
                qCWarning(lcAquisicao) << "controller message dropped unread:" << maisAntiga->texto;
                m_fila.erase(maisAntiga);
            }
        }
        campo.definir(mensagem);
    }
}

std::optional<FilaMensagens::Mensagem> FilaMensagens::retira()
{
    const std::lock_guard trava(m_mutex);
    if (m_fila.empty())
        return std::nullopt;
    Mensagem mensagem = m_fila.front();
    m_fila.pop_front();
    return mensagem;
}

std::optional<FilaMensagens::Mensagem>
FilaMensagens::aguarda(TThreadLeitura &w, TextoRecebido &campo, const TextoRecebido &ultima,
                       const std::function<void(const Mensagem &)> &repetida)
{
    for (;;) {
        const quint64 vista = campo.geracao();
        if (w.Terminated())
            return std::nullopt;
        while (std::optional<Mensagem> mensagem = retira()) {
            if (mensagem->texto == ultima.texto()) {
                qCDebug(lcAquisicao) << "repeated controller message ignored:" << mensagem->texto;
                if (repetida)
                    repetida(*mensagem);
                continue;
            }
            return mensagem;
        }
        campo.aguardar(vista, TextoRecebido::Relogio::now() + aquisicao::kEsperaMaxima);
    }
}

std::size_t FilaMensagens::tamanho() const
{
    const std::lock_guard trava(m_mutex);
    return m_fila.size();
}
