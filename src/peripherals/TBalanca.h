#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct TParametrizacaoPeriferico;

// The scale frame parser: turns the text a scale sends into a weight and a
// stability verdict. It knows three ways of reading a frame: fixed positions
// (with a stability character or a count of repeated readings), a weighing
// sequence number that opens each weighing, and a bracketed protocol whose
// value is published only after three equal readings. For scales on a TCP
// connection it also cuts frames out of the received stream.
//
// Numbers are read with the module's decimal separator, never the process
// locale, so equal texts always give equal weights (the repeat counters
// compare weights exactly). No operation raises: a frame it cannot read
// leaves the previous weight in place.
//
// Not thread-safe: one instance belongs to one line worker.
class TBalanca {
public:
    TBalanca() = default;

    // One frame as received. Updates Peso, PesoEstavel, StringProcessada and
    // the counters.
    void processarString(const QString &stringBalanca);
    // Appends received text and, when a whole frame is there, hands it out in
    // result; result keeps its value while too little text has arrived.
    void geraStringLeitura(const QString &str, QString &result);

    qint16 PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(qint16 v) { FPosicaoCaracterEstabilizacao = v; }
    const QString &CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString &v) { FCaracterPesoEstavel = v; }
    qint16 PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(qint16 v) { FPosicaoInicioPeso = v; }
    qint16 TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(qint16 v) { FTamanhoPeso = v; }
    qint16 CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(qint16 v) { FCasasDecimaisPeso = v; }
    qint16 UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(qint16 v) { FUtilizaEstabilizacaoBalanca = v; }
    qint16 QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(qint16 v) { FQuantidadeVerificacoesPeso = v; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    qint16 ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(qint16 v) { FProtocoloCapturaPeso = v; }
    qint32 CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(qint32 v) { FCaracterInicioString = v; }
    core::DateTime UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(core::DateTime v) { FUltimaLeituraBalanca = v; }
    qint16 TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(qint16 v) { FTamanhoBuffer = v; }
    qint16 FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(qint16 v) { FFormaEnvioPeso = v; }
    qint16 PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(qint16 v) { FPosicaoInicioIndicadorPesagem = v; }
    qint16 TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(qint16 v) { FTamanhoIndicadorPesagem = v; }

    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    // Received text not yet cut into frames (for diagnostics).
    const QString &StringSerial() const { return FStringSerial; }
    // Drops the received text not yet cut: a scale that went away and came
    // back must not be read from what it sent before.
    void descartaStringSerial() { FStringSerial.clear(); }

    // Reading state, carried from frame to frame.
    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0.0;

private:
    void processar(const QString &frame);
    void restaura();
    static QString SomenteDigitos(const QString &texto);
    static bool LerCampoNumerico(QString campo, double &numero);
    double FatorDecimal() const;
    QString LerCaracterEstabilizacao(const QString &frame) const;
    double ExtrairPeso(const QString &frame) const;
    double ExtrairSequenciaPesagem(const QString &frame);
    // Empty when the frame carries nothing to read.
    std::optional<double> ExtrairPesoProtocolo(const QString &frame);

    qint16 FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    qint16 FPosicaoInicioPeso = 0;
    qint16 FTamanhoPeso = 0;
    qint16 FCasasDecimaisPeso = 0;
    qint16 FUtilizaEstabilizacaoBalanca = 0;
    qint16 FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0.0;
    double FPesoAnteriorChecagem = 0.0;
    double FPeso = 0.0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FUtilizaProtocoloPrt1 = false;
    qint16 FProtocoloCapturaPeso = 0;
    QString FStringSerial;
    qint32 FCaracterInicioString = 0;
    core::DateTime FUltimaLeituraBalanca;
    qint16 FTamanhoBuffer = 0;
    qint16 FFormaEnvioPeso = 0;
    qint16 FPosicaoInicioIndicadorPesagem = 0;
    qint16 FTamanhoIndicadorPesagem = 0;
};

// Configures the parser for the generic frame routine from the workstation's
// scale parameters (the worker does this when the scale's routine is "G").
// The 32-bit values of the record are truncated into the 16-bit settings.
void SetarConfiguracaoBalancaGenerica(TBalanca &balanca,
                                      const TParametrizacaoPeriferico &parametro);
