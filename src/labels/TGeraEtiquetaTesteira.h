#pragma once

#include "ConclusaoEtiqueta.h"
#include "TEtiqueta.h"
#include "TLoteAbate.h"

#include <QString>

#include <memory>

// One label job: numbers the box, prints the label with the primary and, when
// there is one, the secondary layout, keeps the caller's screen objects up to
// date and tells the operator about every problem. CriarEtq runs the job at
// once on a label thread (TrabalhosEtiqueta), which frees the worker when the
// job ends; the returned completion outlives it.
//
// Jobs that print through a port or device hold SecaoCriticaEtiqueta for the
// whole job; jobs with usaSpoolImpressora do not take it.
//
// Screen objects and data sets of the record are touched only on the
// user-interface thread, and every message waits there for the operator.
class TGeraEtiquetaTesteira {
public:
    // Starts a label job for a copy of etq. etqInterna: an internal label
    // (one label per job, the count goes to the template).
    static std::shared_ptr<ConclusaoEtiqueta> CriarEtq(const TEtiqueta &etq, bool etqInterna);

    // A job not started yet; Execute runs it on the calling thread.
    TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna);
    virtual ~TGeraEtiquetaTesteira();
    TGeraEtiquetaTesteira(const TGeraEtiquetaTesteira &) = delete;
    TGeraEtiquetaTesteira &operator=(const TGeraEtiquetaTesteira &) = delete;

    // The whole job; ends with the completion set, whatever happened.
    void Execute();

    const std::shared_ptr<ConclusaoEtiqueta> &conclusao() const { return m_conclusao; }
    bool processoTerminado() const { return m_conclusao->processoTerminado(); }

    // Delivery of an export layout's job file (0 = delivered).
    virtual int EnviarArquivoPorta(const QString &arquivo, const QString &porta);
    virtual int EnviarArquivoSpool(const QString &arquivo, const QString &impressora);

    // Undoes the database effects of a label that was not printed.
    virtual void CancelarEtiqueta(const QString &motivo);

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    qint32 tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    qint32 quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    TLoteAbate loteAbate;

protected:
    virtual bool ImprimirEtiqueta(bool secundaria);
    // Shows mensagemSincronizada to the operator and waits until it is closed.
    void MostrarMensagem();
    void Mensagem(const QString &texto, qint32 tamanhoFonte, bool som = true);

private:
    void PrepararImpressao();
    void AtualizarTela();
    void ConfirmarPesagem();
    bool ImprimirModelo(double chave, const QString &sqlLayout);
    bool ImprimirExportacao(double chave, const QString &idLayout, const QString &descricao,
                            const QString &sqlLayout, double ativo);

    // Optional checks and box records switched on by the record
    // (ValidacaoEtiqueta, RegistrosEtiqueta), with what a failure means for
    // the label and the job.
    void ValidarEtiqueta();
    void GerarLoteEntrada();
    void AtualizarLoteAbate();
    void AtualizarPrateleira();
    void MarcarSegundaVia();
    void DesmarcarSegundaVia();
    void AtualizarRegistroAbate();

    std::shared_ptr<ConclusaoEtiqueta> m_conclusao;
};
