#pragma once

#include <optional>

// The separation lot of a good box and whether the box is taken as the lot's
// sample, decided from the numbers the lot step reads: the destination's
// rules, the product's current lot of the day and the order's pre-labels.
// Runs no statement; GravacaoCaixa reads the numbers and writes what is
// decided.
namespace DecisaoLote {

// The destination's rules for the box's order and product.
struct Regras {
    double quantidadeProduzir = 0; // kg of the order
    bool controlePorOrdem = false; // lots kept per order
    double tempoParadaLote = 0;    // days a lot may stand idle
    double qtdeMaximaKgLote = 0;   // limit of a lot not kept per order
    bool utilizaColeta = false;    // lots take samples
    // Sample counts of a lot, also compared with 1 as switches.
    double coletaPrimeira = 0;
    double coletaUltima = 0;
    double caixasColeta = 0;
    bool coletaAleatoria = false;
};

// The product's current lot of the day; id 0 when it has none.
struct LoteAtual {
    double id = 0;
    double pesoLimite = 0;
    double pesoProduzido = 0;
    double amostrasPrevistas = 0;
    double amostrasColetadas = 0;
};

// The order's pre-labels that sit in a lot this day.
struct PreEtiquetasOrdem {
    double mediaPeso = 0;
    double totalPeso = 0;
    double ultimaSequencia = 0;
    double amostrasAutomaticas = 0;
    // Days since the newest of them was made.
    double diasParado = 0;
};

enum class Amostra {
    Nao,
    // The box is the lot's sample (ERROR_0020).
    Coletada,
    // The lot samples without random picks and this box is neither its first
    // nor its last (ERROR_0018).
    NaoRealizada,
};

struct NovoLote {
    double pesoLimite = 0;
    double totalAmostras = 0;
};

struct Decisao {
    // Empty while the current lot takes the box.
    std::optional<NovoLote> novoLote;
    // The current lot is closed with the box: the next average box would
    // overflow it.
    bool fechaLote = false;
    // The box's place in its lot.
    double sequencia = 0;
    Amostra amostra = Amostra::Nao;
    bool ultimaEtiqueta = false;
};

// Lots kept per order: whether the box would take the order past the weight
// programmed for it.
bool excedeProgramado(double peso, const Regras &regras, const LoteAtual &lote,
                      const PreEtiquetasOrdem &ordem);

// The box of net weight `peso` kg.
Decisao decide(double peso, const Regras &regras, const LoteAtual &lote,
               const PreEtiquetasOrdem &ordem);

} // namespace DecisaoLote
