#pragma once

#include "EtapasCaixa.h"

#include <memory>

class AquisicaoCaixa;
class ConsoleLinha;
class DespachoEtiqueta;
class GravacaoCaixa;
class ResolucaoOrdem;

// The plant's steps of a box: the line's devices and box sources, the
// production orders, the recording and the labels. A console builds one on
// the user-interface thread and keeps it while it lives; every worker of the
// console uses it.
//
// A reply the controller can no longer receive (it disconnected) does not
// end the line with the box already recorded: it is logged and shown in the
// status line, and the controller gets the reply of its next box as usual.
class EtapasPlanta : public EtapasCaixa {
public:
    explicit EtapasPlanta(ConsoleLinha &console);
    ~EtapasPlanta() override;
    EtapasPlanta(const EtapasPlanta &) = delete;
    EtapasPlanta &operator=(const EtapasPlanta &) = delete;

    void conectar(TThreadLeitura &w) override;
    void desconectar(TThreadLeitura &w) override;
    QString LeCaixa(TThreadLeitura &w) override;
    void CarregaProduto(TThreadLeitura &w, const QString &codigoProduto) override;
    double pecasRestantes(TThreadLeitura &w) override;
    void LoteSeparacao(TThreadLeitura &w) override;
    void GravaCaixa(TThreadLeitura &w) override;
    void ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade,
                              const QString &numeroCaixa) override;
    void ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &idProducao,
                       double idioma) override;
    void EnviaControlador(TThreadLeitura &w, const QString &texto) override;

    void encerrar() override;

    // The line's devices and box sources.
    AquisicaoCaixa &aquisicao() { return *m_aquisicao; }

private:
    ConsoleLinha &m_console;
    std::unique_ptr<AquisicaoCaixa> m_aquisicao;
    std::unique_ptr<ResolucaoOrdem> m_ordens;
    std::unique_ptr<GravacaoCaixa> m_gravacao;
    std::unique_ptr<DespachoEtiqueta> m_etiquetas;
};
