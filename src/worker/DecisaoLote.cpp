#include "DecisaoLote.h"

#include <cmath>

namespace DecisaoLote {

namespace {

// To the nearest integer, halves to even.
double arredonda(double v)
{
    return std::nearbyint(v);
}

} // namespace

bool excedeProgramado(double peso, const Regras &regras, const LoteAtual &lote,
                      const PreEtiquetasOrdem &ordem)
{
    return regras.controlePorOrdem && lote.id != 0
           && ordem.totalPeso + peso > regras.quantidadeProduzir;
}

Decisao decide(double peso, const Regras &regras, const LoteAtual &lote,
               const PreEtiquetasOrdem &ordem)
{
    Decisao d;
    // The current lot while it has room (or samples still to take) and has
    // not stood idle too long, else a new one.
    const double total = ordem.totalPeso + peso;
    const bool continua = lote.id != 0
                          && (total <= lote.pesoLimite
                              || lote.amostrasColetadas != lote.amostrasPrevistas)
                          && ordem.diasParado <= regras.tempoParadaLote;
    // The lot row the sampling rules look at: the current lot as read, or
    // the new one.
    double produzido = 0;
    double limite = 0;
    double amostras = 0;
    double automaticas = 0;
    if (continua) {
        d.sequencia = ordem.ultimaSequencia + 1;
        d.fechaLote = total + ordem.mediaPeso > lote.pesoLimite;
        produzido = lote.pesoProduzido;
        limite = lote.pesoLimite;
        amostras = lote.amostrasPrevistas;
        automaticas = ordem.amostrasAutomaticas;
    } else {
        d.sequencia = 1;
        produzido = peso;
        limite = regras.controlePorOrdem ? regras.quantidadeProduzir : regras.qtdeMaximaKgLote;
        amostras = regras.coletaPrimeira + regras.coletaUltima + regras.caixasColeta;
        d.novoLote = NovoLote{limite, amostras};
    }

    if (regras.utilizaColeta) {
        const bool primeiraCaixa = regras.coletaPrimeira == 1 && d.sequencia == 1;
        // An exact match of the lot's limit, as the plant has always
        // compared it.
        const bool ultimaCaixa =
            regras.coletaUltima == 1
            && (produzido + ordem.mediaPeso == limite
                || produzido + ordem.mediaPeso >= regras.quantidadeProduzir);
        bool aleatoria = false;
        if (!primeiraCaixa && !ultimaCaixa && regras.coletaAleatoria) {
            // Samples spread evenly over the lot's weight; settings that
            // leave no sample to spread take none at random.
            const double n = regras.coletaPrimeira + regras.coletaUltima + regras.caixasColeta - 1;
            if (n > 0) {
                const double passo = arredonda(limite / n);
                const double k = automaticas - regras.coletaPrimeira + 1;
                const double limiar = k > 1 ? k * passo : passo;
                aleatoria = arredonda(produzido) >= limiar;
            }
        }
        if (primeiraCaixa || ultimaCaixa || aleatoria)
            d.amostra = Amostra::Coletada;
        else if (!regras.coletaAleatoria)
            d.amostra = Amostra::NaoRealizada;
    }
    d.ultimaEtiqueta = lote.amostrasColetadas == amostras
                       || produzido + ordem.mediaPeso >= regras.quantidadeProduzir;
    return d;
}

} // namespace DecisaoLote
