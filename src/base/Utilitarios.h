#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Small look-ups every part of the module makes: the server's clock, the
// workstation name, sequences, single columns by key, configuration, the
// current company, value lists for server-side SQL, the session hand-over.
// Each call runs its own statement on "Data_Base" and keeps no state.

core::DateTime DataHoraServidor();
QString NomeEstacao();
double ProximoSequencial(const QString &sequencia);
core::Variant BuscaCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                       const QString &condicaoExtra, const core::Variant &valorChave);
core::Variant BuscaConfiguracao(const QString &campo);
core::Variant BuscaEmpresaAtual();
QString BuscaNomeEmpresa(double codigoEmpresa);
// The current company's logo, or nothing.
std::optional<QImage> BuscaLogotipoEmpresa();
QString BuscaUsuarioBanco();
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const core::Variant &valor);
void SetarDataUtilizacaoLayout(const QString &databaseName, double idLayoutExp);
QString HexParaTexto(const QString &hex);
QString LeParametrosSessao();

// The text forms the server's sessions read: day/month/year dates and the
// decimal comma, as ZAVRA.SET_NLS_PARAMETERS sets them. Dates and numbers
// bound as text use these, whatever the settings file says for display.
const core::FormatSettings &FormatoServidor();

// Seams for the workstation: the environment variable "ClientName" and the
// computer's own name. Tests replace them; nullptr restores the system's.
void setEnvironmentForTests(std::function<std::optional<QString>()> clientName,
                            std::function<QString()> computerName);
