/*
 * Loads a workstation's peripheral parameters into one record and supplies the SQL text for that
 * query and for the scale lists. The parameter statement is assembled from the column tables
 * below; the table a column sits in decides whether its value comes from the scale item, the scale
 * model or the workstation row, and in what order they are tried. preenche then copies the current
 * row into the record through small readers that settle type, letter case and width. A new setting
 * therefore has to be added both to the statement and to preenche. When no row matches, the record
 * is returned with its initial values.
 */
#include "ParametrosPeriferico.h"

#include "base/NomeConexao.h"
#include "platform/db/Query.h"

namespace {

// Settings an item may override; the workstation row holds the default.
const char *const kItemSobreEstacao[] = {
    "ARMAZENA_BUFFER",
    "BITS_DADOS",
    "BITS_PARADA",
    "BITS_SEGUNDOS",
    "CARACTER_ESTAB",
    "CARACTER_ZERADA",
    "CASAS_DECIMAIS_ARREDONDA_PESO",
    "CONTROLE_FLUXO",
    "FIM_STRING",
    "INICIO_STRING",
    "INTERVALO_PESO",
    "MASCARA_STRING_PESO",
    "NUMERO_DECIMAIS",
    "PARIDADE",
    "PORTA",
    "POSICOES_ESTAB",
    "POSICOES_PESO",
    "QUANTIDADE_VERIFICACAO_PESO",
    "SLEEP",
    "TAMANHO_STRING",
    "UTILIZA_ESTABILIZACAO_BALANCA",
    "VARIACAO_VERIFICACAO_PESO",
};

// Weighing-sequence settings an item may override over its scale model.
const char *const kItemSobreModelo[] = {
    "FORMA_ENVIO_PESO",
    "POSICAO_INICIO_SEQ_PESAGEM",
    "TAMANHO_SEQ_PESAGEM",
};

// Read from the item row with no fallback. The item is outer-joined, so these columns are null for
// a workstation that has no items.
const char *const kSoItem[] = {
    "COMANDO_LEITURA_BALANCA",
    "PROTOCOLO_CAPTURA_PESO",
    "COMUNICACAO",
    "ID_PARAMETRO_BALANCA_ITEM",
    "DETECTAR_PORTA_SERIAL",
    "IP",
    "IP_PORTA",
};

// Read from the workstation row alone, so they are the same whichever item is chosen and are
// present even when the station has no items.
const char *const kSoEstacao[] = {
    "UTILIZA_ESTABILIZACAO_BALANCAO",
    "PORTA_LEITOR",
    "TIPO_LEITOR",
    "STRING_INICIO_LEITOR",
    "STRING_FIM_LEITOR",
    "BITS_SEGUNDOS_LEITOR",
    "BITS_DADOS_LEITOR",
    "BITS_PARADA_LEITOR",
    "USA_SPOOL_IMPRESSAO_ETIQUETA",
    "TERMINAL_SEM_PORTA_SERIAL",
    "PARIDADE_LEITOR",
    "CONTROLE_FLUXO_LEITOR",
    "TAMANHO_STRING_LEITOR_PH",
    "NUMERO_DECIMAIS_MEDICAO_PH",
    "POSICAO_INICIO_MEDICAO_PH",
    "TAMANHO_MEDICAO_PH",
    "STRING_FIM_LEITOR_PH",
    "STRING_INICIO_LEITOR_PH",
    "CONTROLE_FLUXO_LEITOR_PH",
    "BITS_PARADA_LEITOR_PH",
    "PARIDADE_LEITOR_PH",
    "BITS_DADOS_LEITOR_PH",
    "BITS_SEGUNDOS_LEITOR_PH",
    "PORTA_LEITOR_PH",
    "TIPO_LEITOR_PH",
    "UTILIZA_RFID",
    "UTILIZA_LEITOR_PH",
    "EQUIP_CLAS_CONFIRMACAO_AUTO",
    "EQUIP_CLAS_CARC_INI_STR",
    "EQUIP_CLAS_CARC_FIM_STR",
    "EQUIP_CLAS_UTILIZA",
    "EQUIP_CLAS_PORTA",
    "EQUIP_CLAS_BITS_SEGUNDOS",
    "EQUIP_CLAS_BITS_DADOS",
    "EQUIP_CLAS_PARIDADE",
    "EQUIP_CLAS_BITS_PARADA",
    "EQUIP_CLAS_CONTROLE_FLUXO",
    "EQUIP_CLAS_INICIO_TOUCINHO",
    "EQUIP_CLAS_TAMANHO_TOUCINHO",
    "EQUIP_CLAS_INICIO_LOMBO",
    "EQUIP_CLAS_TAMANHO_LOMBO",
    "EQUIP_CLAS_INICIO_PCM",
    "EQUIP_CLAS_TAMANHO_PCM",
    "TROCAR_PROD_BALANCA_ZERADA",
    "PORTA_IMPRESSORA_1",
    "PORTA_IMPRESSORA_2",
    "TERMINAL_DIF",
    "ENVIAR_FEEDBACK_LEITOR_SERIAL",
    "TIPO_LEITOR_2",
    "PORTA_LEITOR_2",
    "BITS_SEGUNDOS_LEITOR_2",
    "BITS_DADOS_LEITOR_2",
    "PARIDADE_LEITOR_2",
    "BITS_PARADA_LEITOR_2",
    "CONTROLE_FLUXO_LEITOR_2",
    "TAMANHO_STRING_LEITOR_2",
    "STRING_INICIO_LEITOR_2",
    "STRING_FIM_LEITOR_2",
    "ENV_FEEDBACK_LEITOR_SERIAL_2",
    "ATIVA_LEITOR_2",
    "ID_PARAMETRO_BALANCA",
};

// How the WHERE clause picks the scale item. The choice also decides which parameters the
// statement declares, and so what the caller has to bind.
enum class FiltroItem {
    Informado, // PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA
    Padrao,    // the default items, :ITEM_BALANCA still declared
    // The default items without :ITEM_BALANCA, for a caller that binds only the station and the
    // company.
    PadraoSemParametro,
};

// Builds the SELECT as a list of lines, collecting the columns first and adding the joins and
// filter after them. Each column is aliased to a plain name, so the readers find it by that name
// whichever table supplied the value.
QStringList textoParametros(FiltroItem filtro, bool comSequenciaPesagem)
{
    QStringList colunas;
    // Every %1 takes the same name, so PORTA gives "NVL(PBI.PORTA, P.PORTA) PORTA". NVL falls back
    // on null only: an item value of 0 still overrides the station's, while an empty text, which
    // Oracle stores as null, does not.
    for (const char *c : kItemSobreEstacao)
        colunas << QStringLiteral("NVL(PBI.%1, P.%1) %1").arg(QLatin1String(c));
    // The model name falls back to the one on the workstation row. The routine becomes 'G' when
    // the item has no model or the model names no routine.
    colunas << QStringLiteral("NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA")
            << QStringLiteral("NVL(B.ROTINA, 'G') ROTINA");
    // Leaving these three columns out changes the shape of the result, which preenche detects by
    // asking whether the first of them exists.
    if (comSequenciaPesagem)
        for (const char *c : kItemSobreModelo)
            colunas << QStringLiteral("NVL(PBI.%1, B.%1) %1").arg(QLatin1String(c));
    // The buffer size has no workstation default, so an item without one, or a station without
    // items, gives 0.
    colunas << QStringLiteral("NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER");
    for (const char *c : kSoItem)
        colunas << QStringLiteral("PBI.%1 %1").arg(QLatin1String(c));
    for (const char *c : kSoEstacao)
        colunas << QStringLiteral("P.%1 %1").arg(QLatin1String(c));

    QStringList linhas{QStringLiteral("SELECT /*ROTINASBALANCA*/")};
    // A comma follows each column but the last, so the tables can grow or be reordered without
    // touching this loop.
    for (qsizetype i = 0; i < colunas.size(); ++i)
        linhas << QStringLiteral("       ") + colunas[i] +
                      (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    // Outer joins keep the workstation row when it has no items, or when an item has no model;
    // inner joins would make such a station look as if it had no parameters.
    linhas << QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA P")
           << QStringLiteral("  LEFT JOIN ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PBI")
           << QStringLiteral("    ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA")
           << QStringLiteral("  LEFT JOIN ZAVRA_PCP.BALANCA B")
           << QStringLiteral("    ON B.ID_BALANCA = PBI.ID_BALANCA")
           << QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO")
           << QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    switch (filtro) {
    case FiltroItem::Informado:
        // A null item id never equals the parameter, so this filter gives no row for a station
        // without items, despite the outer join.
        linhas << QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
        break;
    case FiltroItem::Padrao:
        // NVL counts a null flag as default, which also keeps the row of a station without items.
        // Comparing :ITEM_BALANCA with itself filters nothing when a value is bound (0 = 0) and
        // only keeps the parameter declared. A null would make the comparison unknown and drop the
        // rows, so a number has to be bound.
        linhas << QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1 AND :ITEM_BALANCA = :ITEM_BALANCA");
        break;
    case FiltroItem::PadraoSemParametro:
        linhas << QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1");
        break;
    }
    return linhas;
}

QString texto(const db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asString();
}

// Upper-cases names such as ports and scale models, so that "com3" and "COM3" in the database end
// up as the same text.
QString maiusculo(const db::Query &q, const char *coluna)
{
    return texto(q, coluna).toUpper();
}

qint32 inteiro(const db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asInteger();
}

// Keeps the low 16 bits of the value: a TCP port of 40000 is stored as -25536, and the TCP device
// turns it back when it connects.
qint16 curto(const db::Query &q, const char *coluna)
{
    return static_cast<qint16>(inteiro(q, coluna));
}

double real(const db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asFloat();
}

// Only 1 counts as true; 0, 2 or -1 give false.
bool um(const db::Query &q, const char *coluna)
{
    return inteiro(q, coluna) == 1;
}

TParidadePeriferico paridade(const db::Query &q, const char *coluna)
{
    return ParidadeDoTexto(texto(q, coluna));
}

TControleFluxo fluxo(const db::Query &q, const char *coluna)
{
    return ControleFluxoDoTexto(texto(q, coluna));
}

// Copies the query's current row into the record. The caller must have checked that there is one,
// and the statement must hold the columns named here, apart from the three tested with hasField.
void preenche(TParametrizacaoPeriferico &r, const db::Query &q)
{
    // Tells the devices that the values come from the database; without it the serial device loads
    // its saved settings file instead.
    r.Parametrizado = true;
    r.ArmazenaBuffer = um(q, "ARMAZENA_BUFFER");
    r.Balanca = maiusculo(q, "NOME_MODELO_BALANCA");
    r.TipoRotinaBalanca = maiusculo(q, "ROTINA");
    r.PortaComunicacao = maiusculo(q, "PORTA");
    r.TempoEspera = inteiro(q, "SLEEP");
    // Keeps the first character only; an empty text stays empty.
    r.CaracterEstab = texto(q, "CARACTER_ESTAB").left(1);
    r.CaracterOsc = texto(q, "CARACTER_ZERADA").left(1);
    r.MascaraStringPeso = texto(q, "MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = inteiro(q, "TAMANHO_BUFFER");
    r.TamanhoString = inteiro(q, "TAMANHO_STRING");
    r.NumeroDecimais = inteiro(q, "NUMERO_DECIMAIS");
    r.CaracterInicio = inteiro(q, "INICIO_STRING");
    r.CaracterFim = inteiro(q, "FIM_STRING");
    r.PosicoesInicioPeso = inteiro(q, "POSICOES_PESO");
    r.PosicoesInicioEstab = inteiro(q, "POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = inteiro(q, "QUANTIDADE_VERIFICACAO_PESO");
    r.VariacaoVerificacaoPeso = inteiro(q, "VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = inteiro(q, "BITS_SEGUNDOS");
    r.BitsDados = inteiro(q, "BITS_DADOS");
    // Read as a real number because serial lines can use 1.5 stop bits, which an integer would
    // lose.
    r.BitsParada = real(q, "BITS_PARADA");
    r.Paridade = paridade(q, "PARIDADE");
    r.ControleFluxo = fluxo(q, "CONTROLE_FLUXO");
    r.IntervaloPeso = inteiro(q, "INTERVALO_PESO");
    r.PortaComunicacaoLeitor = maiusculo(q, "PORTA_LEITOR");
    r.TipoLeitor = texto(q, "TIPO_LEITOR");
    r.StringInicioLeitor = texto(q, "STRING_INICIO_LEITOR");
    r.StringFimLeitor = texto(q, "STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = inteiro(q, "BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = inteiro(q, "BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real(q, "BITS_PARADA_LEITOR");
    r.ParidadeLeitor = paridade(q, "PARIDADE_LEITOR");
    r.ControleFluxoLeitor = fluxo(q, "CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = inteiro(q, "ENVIAR_FEEDBACK_LEITOR_SERIAL");
    // The production statement omits these three columns. Testing one is enough because they are
    // added together, and without them the fields keep the values they already had.
    if (q.hasField(QStringLiteral("FORMA_ENVIO_PESO"))) {
        r.FormaEnvioPeso = inteiro(q, "FORMA_ENVIO_PESO");
        r.PosicaoInicioIndicadorPesagem = inteiro(q, "POSICAO_INICIO_SEQ_PESAGEM");
        r.TamanhoIndicadorPesagem = inteiro(q, "TAMANHO_SEQ_PESAGEM");
    }
    r.AtivaLeitor2 = inteiro(q, "ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = maiusculo(q, "PORTA_LEITOR_2");
    r.TipoLeitor2 = texto(q, "TIPO_LEITOR_2");
    r.StringInicioLeitor2 = texto(q, "STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = texto(q, "STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = inteiro(q, "BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = inteiro(q, "BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real(q, "BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = paridade(q, "PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = fluxo(q, "CONTROLE_FLUXO_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = inteiro(q, "ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = maiusculo(q, "PORTA_LEITOR_PH");
    r.TipoLeitorPH = texto(q, "TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = inteiro(q, "BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = inteiro(q, "BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real(q, "BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = paridade(q, "PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = fluxo(q, "CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = inteiro(q, "UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = texto(q, "STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = texto(q, "STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = inteiro(q, "TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = inteiro(q, "POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = inteiro(q, "NUMERO_DECIMAIS_MEDICAO_PH");
    r.UsaSpoolImpressaoEtiqueta = um(q, "USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = inteiro(q, "TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = inteiro(q, "UTILIZA_RFID");
    r.EquipClasConfirmacaoAuto = um(q, "EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = texto(q, "EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = texto(q, "EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = maiusculo(q, "EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = inteiro(q, "EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = inteiro(q, "EQUIP_CLAS_BITS_DADOS");
    r.EquipClasBitsParada = inteiro(q, "EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = paridade(q, "EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = fluxo(q, "EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = curto(q, "EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = curto(q, "EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = curto(q, "EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = curto(q, "EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = curto(q, "EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = curto(q, "EQUIP_CLAS_TAMANHO_PCM");
    r.ComandoLeituraPrix = curto(q, "COMANDO_LEITURA_BALANCA");
    // The same column also fills protocoloCapturaPeso further down, so a change in how it is read
    // has to be made in both places.
    r.protocoloBalancaPrix = curto(q, "PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = curto(q, "TROCAR_PROD_BALANCA_ZERADA");
    r.protocoloCapturaPeso = curto(q, "PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = texto(q, "PORTA_IMPRESSORA_1");
    r.portaImpressora2 = texto(q, "PORTA_IMPRESSORA_2");
    // Kept in its original letter case, unlike the port names: ListaDeBalanca accepts exactly "S"
    // or "I", so a lower-case code creates no device.
    r.balancaComunicacao = texto(q, "COMUNICACAO");
    r.balancaIP = texto(q, "IP");
    // May be negative here for ports above 32767; whoever uses it must reinterpret it as unsigned
    // 16 bits.
    r.balancaIpPorta = curto(q, "IP_PORTA");
    r.terminalDIF = curto(q, "TERMINAL_DIF");
    r.detectar_porta_serial = curto(q, "DETECTAR_PORTA_SERIAL");
    // Both ids pass through a double, which holds whole numbers exactly up to 2^53.
    r.id_parametro_balanca_item = core::Variant::fromDouble(real(q, "ID_PARAMETRO_BALANCA_ITEM"));
    r.id_parametro_balanca = core::Variant::fromDouble(real(q, "ID_PARAMETRO_BALANCA"));
}

} // namespace

// Turns the parity word stored in the database into its enumerator, ignoring letter case but not
// surrounding spaces.
TParidadePeriferico ParidadeDoTexto(const QString &texto)
{
    // Full Unicode upper-casing: "ímpar" must become "ÍMPAR".
    const QString t = texto.toUpper();
    if (t == QStringLiteral("NENHUM"))
        return ppNenhum;
    if (t == QStringLiteral("PAR"))
        return ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QStringLiteral("MARCA"))
        return ppMarca;
    // Whatever matched none of the words above ends here, an empty text included, so "no parity"
    // has to be spelled out as NENHUM.
    return ppEspaco;
}

// Here the fallback is no flow control: an empty or unknown word gives cfNenhum, while "hardware"
// in any letter case gives cfHardware.
TControleFluxo ControleFluxoDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("HARDWARE"))
        return cfHardware;
    if (t == QStringLiteral("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}

// Item 0 stands for the station's default item, and any other number for that exact item. Both
// texts declare the same three parameters, so the caller binds them the same way in either case.
QStringList SqlCarregaParametrosPeriferico(int itemBalanca)
{
    return textoParametros(itemBalanca != 0 ? FiltroItem::Informado : FiltroItem::Padrao, true);
}

// Differs from the statement above in two ways: it has no :ITEM_BALANCA to bind, and it lacks the
// weighing-sequence columns.
QStringList SqlParametrosProducao()
{
    return textoParametros(FiltroItem::PadraoSemParametro, false);
}

// The inner query groups the items by port and takes the lowest id of each; the outer one numbers
// the ports from 0. With items 7 and 4 on COM3 and item 9 on COM1, the rows are COM1 with index 0
// and item 9, then COM3 with index 1 and item 4. The closing ORDER BY is needed because numbering
// rows does not fix the order they are returned in, and ListaDeBalanca goes by that order without
// reading INDICE.
QStringList SqlListaBalanca()
{
    return {
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY L.PORTA NULLS LAST) -1 INDICE,"),
        QStringLiteral("       L.PORTA PORTA,"),
        QStringLiteral("       L.ID_PARAMETRO_BALANCA_ITEM ID_PARAMETRO_BALANCA_ITEM"),
        QStringLiteral("  FROM (SELECT PBI.PORTA PORTA,"),
        QStringLiteral(
            "               MIN(PBI.ID_PARAMETRO_BALANCA_ITEM) ID_PARAMETRO_BALANCA_ITEM"),
        QStringLiteral("          FROM ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PBI"),
        QStringLiteral("          JOIN ZAVRA_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral("            ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA"),
        QStringLiteral("         WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("           AND P.ESTACAO = :NOME_ESTACAO"),
        QStringLiteral("         GROUP BY PBI.PORTA) L"),
        QStringLiteral(" ORDER BY L.PORTA NULLS LAST"),
    };
}

// Lists the station's default items with their model and a 0-based INDICE, found by matching each
// item's port key to a numbered list of the station's ports and addresses. An item on COM3 has the
// key COM3; one without a serial port, at address A and TCP port 4001, has the key A:4001.
QStringList SqlBalanca()
{
    // An item's port key: its serial port, or else its address followed by
    // ":" and its TCP port (either part may be missing, as with || on nulls).
    const QString chave =
        QStringLiteral("CASE WHEN %1.PORTA IS NOT NULL THEN %1.PORTA"
                       " WHEN %1.IP IS NOT NULL THEN %1.IP || CASE WHEN %1.IP_PORTA IS NOT NULL"
                       " THEN ':' || TO_CHAR(%1.IP_PORTA) END"
                       " WHEN %1.IP_PORTA IS NOT NULL THEN ':' || TO_CHAR(%1.IP_PORTA) END");
    // The key expression is used twice, with aliases PBI and PB, and both uses must stay identical
    // for the join to match. The numbering covers all the station's items while the outer query
    // keeps only those with PADRAO = 1, so the indexes returned can have gaps. A null PADRAO is
    // excluded here, unlike in the parameter statement. The inner join on BALANCA drops items
    // without a model, while the outer join on TMP keeps an item with no key, leaving its INDICE
    // null.
    return {
        QStringLiteral("SELECT PB.DESCRICAO_BALANCA DESCRICAO_BALANCA,"),
        QStringLiteral("       B.ID_BALANCA ID_BALANCA,"),
        QStringLiteral("       PB.ID_PARAMETRO_BALANCA_ITEM ID_PARAMETRO_BALANCA_ITEM,"),
        QStringLiteral("       PB.PORTA PORTA,"),
        QStringLiteral("       PB.ID_PARAMETRO_BALANCA ID_PARAMETRO_BALANCA,"),
        QStringLiteral("       TMP.INDICE INDICE,"),
        QStringLiteral("       PB.PADRAO PADRAO,"),
        QStringLiteral("       P.CODIGO_EMPRESA CODIGO_EMPRESA,"),
        QStringLiteral("       B.NOME_MODELO_BALANCA NOME_MODELO_BALANCA"),
        QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PB"),
        QStringLiteral("  JOIN ZAVRA_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral("    ON P.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA"),
        QStringLiteral("  JOIN ZAVRA_PCP.BALANCA B"),
        QStringLiteral("    ON B.ID_BALANCA = PB.ID_BALANCA"),
        QStringLiteral("  LEFT JOIN (SELECT ROW_NUMBER() OVER (ORDER BY K.PORTA NULLS LAST,"),
        QStringLiteral("                      K.IP_PORTA NULLS LAST, K.IP NULLS LAST) -1 INDICE,"),
        QStringLiteral("                    K.CHAVE CHAVE"),
        QStringLiteral(
            "               FROM (SELECT PBI.PORTA PORTA, PBI.IP_PORTA IP_PORTA, PBI.IP IP,"),
        QStringLiteral("                            ") + chave.arg(QStringLiteral("PBI")) +
            QStringLiteral(" CHAVE"),
        QStringLiteral("                       FROM ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PBI"),
        QStringLiteral("                       JOIN ZAVRA_PCP.PARAMETRO_BALANCA PE"),
        QStringLiteral(
            "                         ON PE.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA"),
        QStringLiteral("                      WHERE PE.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("                        AND PE.ESTACAO = :NOME_ESTACAO"),
        QStringLiteral("                      GROUP BY PBI.PORTA, PBI.IP_PORTA, PBI.IP) K) TMP"),
        QStringLiteral("    ON TMP.CHAVE = ") + chave.arg(QStringLiteral("PB")),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND P.ESTACAO = :NOME_ESTACAO"),
        QStringLiteral("   AND PB.PADRAO = 1"),
        QStringLiteral(" ORDER BY PB.PADRAO DESC"),
    };
}

// Loads the parameters of one item, or of the default item when itemBalanca is 0. Database
// exceptions pass through to the caller, so a record that comes back unfilled means that no row
// matched, not that the query failed.
TParametrizacaoPeriferico CarregaParametrosPeriferico(int codigoEmpresa, const QString &nomeEstacao,
                                                      int itemBalanca)
{
    TParametrizacaoPeriferico registro;
    db::Query q(kDataBase);
    q.setSql(SqlCarregaParametrosPeriferico(itemBalanca));
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(nomeEstacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigoEmpresa);
    // Bound even when it is 0, because the default-item text still declares the parameter.
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setAsInteger(itemBalanca);
    q.open();
    // Only the first row is read; any further rows are ignored.
    if (!q.eof())
        preenche(registro, q);
    return registro;
}
