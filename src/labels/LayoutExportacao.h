#pragma once

#include "platform/db/Statement.h"
#include "platform/core/Variant.h"

#include "TextoZPL.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Pieces of the export-layout engine: the layout's fields become one select
// expression each over the layout's data query; the rows of that select
// become the lines of a job file (one line per register) or, in direct mode,
// one text sent to the printer.
namespace layout_exportacao {

// One field row of an export layout (ZAVRA_VEN.LAYOUT_EXP_CAMPO with its
// register's order and FIXO).
struct CampoLayout {
    core::Variant ordemRegistro;
    QString tipo;
    QString formato;
    QString tamanho; // inserted into the statement as written
    QString conteudo;
    core::Variant eliminaEspacoVazio;
    core::Variant fixo;
};

// Whether the field takes its value from a column of the data query
// ("V" or "U"), rather than being constant text.
bool ehVariavel(const CampoLayout &campo);

// The select expression for one field; tipoColuna is the type of the data
// query's column named by CONTEUDO (ignored for constants). Empty when the
// column has a type that cannot be converted: the field is then left out.
QString MontarCampoLayout(const CampoLayout &campo, db::FieldType tipoColuna);

// The column names as the data-access layer names repeated aliases:
// X1, X1_1, X1_2, …
QStringList nomesUnicos(const QStringList &nomes);

// The register a column belongs to: its name up to the first "_".
QString chaveRegistro(const QString &nomeColuna);

// The job file for a box number under pasta: "etiqueta_" + number, or, while
// that exists, the same followed by the time as DDMMYY_HH_NN_SS. Empty when
// the name is still taken after 11 tries. Separators in the box number are
// replaced so that the file always stays in pasta.
QString nomeArquivoImpressao(const QString &pasta, const QString &numeroCaixa,
                             const QDateTime &agora);

// The folder of the job files ("ZAVRA" in the system's temporary folder, or
// the user's own when that is not private), created when missing.
QString pastaArquivosImpressao();

// The lines of one row in text mode appended to a job's text: consecutive
// columns of one register make one line, trimmed and ended by CR LF. The
// columns flagged in deValor are values, the others layout text.
void acrescentarLinhas(const QStringList &nomesColunas, const QStringList &valores,
                       const QList<bool> &deValor, TextoZPL &texto);

// Quoting for statement text.
QString literalSql(const QString &texto);
QString identificadorSql(const QString &nome);

} // namespace layout_exportacao
