#pragma once

#include <QString>

#include <optional>

// One message of an "Aplipack" controller, read by position: 3 to 9 the
// pre-label's alphanumeric id, 11 to 16 the product code, 17 to 19 copied
// into the box string (its last two the pieces), 21 to 25 the weight in
// kilograms with "." as decimal point. A message that holds "NO LEIDO" is
// a box the controller could not read.
struct MensagemAplipack {
    static MensagemAplipack ler(const QString &mensagem);

    // The error code the message earns before the pre-label is looked up
    // (23 not read, 1 no pre-label id, 2 no weight); 0 when there is none.
    int erroDaMensagem() const;
    // The box string of a message that earned no error, with the
    // pre-label id found for its alphanumeric id; nothing when the product
    // field is no number.
    std::optional<QString> caixa(const QString &preEtiqueta) const;

    bool naoLido = false;
    QString idAlfanumerico;
    // The product field as a number; nothing when it is none.
    std::optional<qlonglong> produto;
    QString complemento;
    // The weight in grams, as text in the module's number format; nothing
    // when the field holds no number.
    std::optional<QString> pesoGramas;
};
