// The demo plant: company 1, four automated lines (one per conveyor supplier
// and one reader-and-scale line), two products, orders for the day the
// database is created, unused pre-labels, a ZPL box label and error label, and
// the box label as an export layout.
//
// Boxes that pass every check of the line cycle on a fresh demo database
// (positions 1-9 product, 10-19 pre-label, 20 temperature letter, 21 line
// type, 23-24 pieces, 26.. weight in grams and "g"):
//
//   line 1 "Aplipack"  (port 9101) controller message
//                      "01PL01001 012345010 21.00", which becomes the box
//                      "0000123450000001001R1010%21000g"
//   line 2 "Torfresma" (port 9102) box "0000123450000002001R1010%21000g"
//   line 3 "Asuan"     (tags on 127.0.0.1:9103)
//                      box "0000234560000003011R1005%10500g"
//   line 4 reader and scale (no supplier): bar code
//                      "0000123450000004001R1010%" and scale frames
//                      "\x02S021000\r" (TCP scale on 127.0.0.1:9105), giving
//                      the box "0000123450000004001R1010%21000g"
//
// Product 12345 (pre-labels n001-n010 of line n) weighs in kg between 5 and
// 30 net; its tare is the 0.8 kg box plus 0.02 kg per piece, so 21000 g with
// 10 pieces records 20 kg net. It belongs to a sales order whose destination
// keeps separation lots (1000 kg, no sampling). Product 23456 (pre-labels
// n011-n020) is a standard-weight product of 10 kg +/- 0.5 kg net with a
// 0.5 kg box and no separation lot. Pieces 1 to 20 pass for both. Every line
// has a deboning step (process 1, weighed out into the storage chamber) and
// an order for the day with an item of each product for that step; the
// plant's day starts at midnight.
//
// Each pre-label serves one box: a box recorded with it makes the next box
// with the same pre-label fail with "Caixa já utilizada". The workstation
// parameters (scale, reader "COM1", label printer socket://127.0.0.1:9100)
// are stored for the workstation "DEMO": run with ClientName=DEMO.
//
// For labels that switch on the optional checks and records: every order
// has 300 heads of deboning (pieces for the group of both products), the
// day's slaughter registry holds six carcasses (tags 0001A/B to 0006A/B) in
// two lots, traced receipt item 1 of raw material has 5000 kg received and
// nothing produced yet, box "ESTQ-000001" of the day before can be
// reprocessed, each product has shelves (corridors 1 and 2) and loose boxes
// have corridor 3, and internal labels 1 to 3 wait for a box.

#include "DemoPlant.h"

#include "platform/db/Engine.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace plantdb {

namespace {

using core::Variant;

Variant N(double v)
{
    return Variant::fromDouble(v);
}

Variant S(const char *v)
{
    return Variant::fromString(QString::fromUtf8(v));
}

Variant S(const QString &v)
{
    return Variant::fromString(v);
}

Variant D(double days)
{
    return Variant::fromDouble(days);
}

using Column = std::pair<const char *, Variant>;

void insert(db::Engine &engine, const char *table, std::initializer_list<Column> columns)
{
    QStringList names;
    QStringList marks;
    QList<Variant> values;
    for (const Column &c : columns) {
        names.append(QLatin1String(c.first));
        marks.append(QStringLiteral("?"));
        values.append(c.second);
    }
    engine.queryNative(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                           .arg(QLatin1String(table), names.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", "))),
                       values);
}

struct Line {
    int id;
    const char *description;
    const char *supplier; // null: reader and scale
    int port;
};

const Line kLines[] = {
    {1, "LINHA 1 - ESTEIRA APLIPACK", "Aplipack", 9101},
    {2, "LINHA 2 - ESTEIRA TORFRESMA", "Torfresma", 9102},
    {3, "LINHA 3 - ESTEIRA ASUAN", "Asuan", 9103},
    {4, "LINHA 4 - LEITOR E BALANCA", nullptr, 9104},
};

constexpr double kProductVariable = 1;  // "12345"
constexpr double kProductStandard = 2;  // "23456"
constexpr double kProductRawMaterial = 3;
constexpr int kLanguage = 14;

// A small 24-bit bitmap for the company's logo: a red square with a white
// band, enough for reports to show something.
QByteArray logoBitmap()
{
    const int w = 32, h = 16;
    const int rowSize = (w * 3 + 3) / 4 * 4;
    const int imageSize = rowSize * h;
    QByteArray bmp;
    auto le16 = [&](int v) { bmp.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto le32 = [&](int v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xff));
    };
    bmp.append("BM");
    le32(54 + imageSize);
    le32(0);
    le32(54);
    le32(40);
    le32(w);
    le32(h);
    le16(1);
    le16(24);
    le32(0);
    le32(imageSize);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool band = y >= 6 && y < 10;
            bmp.append(char(band ? 0xff : 0x20)).append(char(band ? 0xff : 0x20)).append(char(band ? 0xff : 0xc0));
        }
        bmp.append(QByteArray(rowSize - w * 3, '\0'));
    }
    return bmp;
}

// The box label, for a printer of `dots` dots per millimetre (8 = 203 dpi).
QString boxLabelZpl(int dots)
{
    auto p = [dots](int mm10) { return QString::number(mm10 * dots / 10); }; // tenths of a mm
    QStringList z;
    z << QStringLiteral("^XA^CI28");
    z << QStringLiteral("^PW%1^LL%2").arg(p(1000), p(800));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FD<<EMPRESA>>^FS").arg(p(40), p(40), p(45));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDSIF <<SIF>>^FS").arg(p(40), p(95), p(30));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FD<<DESCRICAO>>^FS").arg(p(40), p(150), p(50));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDProduto: <<CODIGO_PRODUTO>>^FS").arg(p(40), p(220), p(35));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDProdução: <<DATA_PRODUCAO>>  Validade: <<DATA_VALIDADE>>^FS")
             .arg(p(40), p(270), p(35));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDPeso líquido: <<PESO_LIQUIDO>> kg  Tara: <<TARA>> kg^FS")
             .arg(p(40), p(320), p(35));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDPeso bruto: <<PESO_BRUTO>> kg^FS").arg(p(40), p(370), p(35));
    z << QStringLiteral("^FO%1,%2^BY%3^BCN,%4,Y,N,N^FD<<NUMERO_CAIXA>>^FS")
             .arg(p(40), p(440), QString::number(std::max(2, dots * 3 / 8)), p(150));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDCaixa <<NUMERO_CAIXA>>^FS").arg(p(40), p(680), p(45));
    z << QStringLiteral("^XZ");
    return z.join(QLatin1Char('\n'));
}

// The error pre-label printed for a rejected box.
QString errorLabelZpl(int dots)
{
    auto p = [dots](int mm10) { return QString::number(mm10 * dots / 10); };
    QStringList z;
    z << QStringLiteral("^XA^CI28");
    z << QStringLiteral("^PW%1^LL%2").arg(p(1000), p(800));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDCAIXA REJEITADA^FS").arg(p(40), p(40), p(60));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FD<<LINHA>>^FS").arg(p(40), p(120), p(35));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FD<<DATA_HORA>>  Registro <<ID_REGISTRO>>^FS")
             .arg(p(40), p(170), p(35));
    z << QStringLiteral("^FO%1,%2^FB%3,5,5,L^A0N,%4,%4^FD<<MENSAGEM>>^FS").arg(p(40), p(240), p(920), p(38));
    z << QStringLiteral("^FO%1,%2^A0N,%3,%3^FDLeitura: <<LEITURA>>^FS").arg(p(40), p(520), p(30));
    z << QStringLiteral("^FO%1,%2^BY%3^BCN,%4,Y,N,N^FD<<ID_REGISTRO>>^FS")
             .arg(p(40), p(580), QString::number(std::max(2, dots / 4)), p(120));
    z << QStringLiteral("^XZ");
    return z.join(QLatin1Char('\n'));
}

// Data query of the box label: one row whatever the product, texts already
// formatted the way the label shows them.
const char *const kBoxLabelSql = R"(SELECT PR.CODIGO_PRODUTO AS CODIGO_PRODUTO,
       PR.DESCRICAO AS DESCRICAO,
       E.RAZAO_SOCIAL AS EMPRESA,
       E.SIF AS SIF,
       :NUMERO_CAIXA AS NUMERO_CAIXA,
       TO_CHAR(:PESO_LIQUIDO, 'FM999G990D000', 'NLS_NUMERIC_CHARACTERS='',.''') AS PESO_LIQUIDO,
       TO_CHAR(:PESO_BRUTO, 'FM999G990D000', 'NLS_NUMERIC_CHARACTERS='',.''') AS PESO_BRUTO,
       TO_CHAR(:TARA_CAIXA, 'FM999G990D000', 'NLS_NUMERIC_CHARACTERS='',.''') AS TARA,
       TO_CHAR(:DATA_PRODUCAO, 'DD/MM/YYYY') AS DATA_PRODUCAO,
       TO_CHAR(:DATA_VALIDADE, 'DD/MM/YYYY') AS DATA_VALIDADE
  FROM DUAL
  LEFT JOIN ZAVRA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = :CODIGO_PRODUTO
  LEFT JOIN ZAVRA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :CODIGO_EMPRESA)";

// Data query of the error label: the error row whose id travels as the box
// number.
const char *const kErrorLabelSql = R"(SELECT :NUMERO_CAIXA AS ID_REGISTRO,
       L.DESCRICAO AS LINHA,
       PA.MENSAGEM_ERRO AS MENSAGEM,
       PA.STRING_PLC AS LEITURA,
       TO_CHAR(PA.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') AS DATA_HORA
  FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA PA
  LEFT JOIN ZAVRA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = PA.ID_LINHA_PRODUCAO
 WHERE PA.ID_PRODUCAO_AUTOMATICA = :NUMERO_CAIXA)";

void createCompany(db::Engine &e)
{
    insert(e, "ZAVRA_FIS.EMPRESA",
           {{"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
            {"RAZAO_SOCIAL", S("FRIGORÍFICO DEMONSTRAÇÃO LTDA")},
            {"NOME_FANTASIA", S("FRIGODEMO")},
            {"CNPJ", S("00.000.000/0001-91")},
            {"SIF", S("1234")},
            {"LOGOTIPO", Variant::fromBlob(logoBitmap())}});
    insert(e, "ZAVRA.USUARIO_EMPRESA", {{"USUARIO", S("ZAVRA")}, {"CODIGO_EMPRESA", N(DemoPlant::kCompany)}});

    insert(e, "ZAVRA_MAT.ALMOXARIFADO",
           {{"CODIGO_ALMOXARIFADO", N(10)}, {"CODIGO_EMPRESA", N(1)}, {"DESCRICAO", S("ALMOXARIFADO DA PRODUÇÃO")}});
    insert(e, "ZAVRA_MAT.ALMOXARIFADO",
           {{"CODIGO_ALMOXARIFADO", N(20)}, {"CODIGO_EMPRESA", N(1)}, {"DESCRICAO", S("CÂMARA DE ESTOCAGEM")}});
    insert(e, "ZAVRA_MAT.PARAMETRO_MATERIAIS", {{"CODIGO_EMPRESA", N(1)}, {"DIAS_FUTUROS_ESTOQUE", N(30)}});
    insert(e, "ZAVRA_MAT.TIPO_MOVIMENTACAO",
           {{"CODIGO_TIPO_MOVIMENTACAO", N(1)}, {"DESCRICAO", S("ENTRADA DE PRODUÇÃO")}, {"CODIGO_ESPECIE", S("PRD")}});
    insert(e, "ZAVRA_MAT.TIPO_MOVIMENTACAO",
           {{"CODIGO_TIPO_MOVIMENTACAO", N(2)}, {"DESCRICAO", S("REPROCESSAMENTO")}, {"CODIGO_ESPECIE", S("REP")}});
    insert(e, "ZAVRA_MAT.TIPO_MOVIMENTACAO",
           {{"CODIGO_TIPO_MOVIMENTACAO", N(3)}, {"DESCRICAO", S("RECLASSIFICAÇÃO")}, {"CODIGO_ESPECIE", S("RCL")}});

    insert(e, "ZAVRA_PCP.PARAMETROS",
           {{"CODIGO_EMPRESA", N(1)},
            {"PRODUCAO", N(1)},
            {"REPROCESSAMENTO", N(2)},
            {"RECLASSIFICACAO", N(3)},
            {"DESOSSA", N(1)},
            {"TARA_CARRETILHA", N(0.3)},
            {"TARA_GANCHEIRA", N(1.2)},
            // The plant's day starts at midnight: boxes belong to the
            // calendar day's orders at any hour.
            {"HORA_INICIO_DIA", D(0)},
            {"UTILIZA_CONTROLE_PRODUCAO", N(0)},
            {"INFORMAR_LAYOUT_REPROCESSO", N(0)}});
    insert(e, "ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA",
           {{"CODIGO_EMPRESA", N(1)}, {"FORMATO_NUMERO_CAIXA", S("00000000")}, {"IMPRIME_EMPRESA", N(1)}});
    insert(e, "ZAVRA_PCP.PARAMETRO_LOTE",
           {{"ID_PARAMETRO_LOTE", N(1)},
            {"CODIGO_EMPRESA", N(1)},
            {"NUMERO_LOTE", N(1)},
            {"OPERACAO_LOTE", S("PR")},
            {"DESCRICAO", S("LOTE DE PRODUÇÃO")}});
    insert(e, "ZAVRA_PEC.PARAMETROS", {{"CODIGO_EMPRESA", N(1)}, {"HABILITADO_UE", N(0)}});
    insert(e, "ZAVRA_PCP.TURNO",
           {{"ID_TURNO", N(1)}, {"CODIGO_EMPRESA", N(1)}, {"DESCRICAO", S("PRIMEIRO TURNO")},
            {"HORA_INICIO", D(5.0 / 24)}, {"HORA_FIM", D(14.0 / 24)}});
    insert(e, "ZAVRA_PCP.TURNO",
           {{"ID_TURNO", N(2)}, {"CODIGO_EMPRESA", N(1)}, {"DESCRICAO", S("SEGUNDO TURNO")},
            {"HORA_INICIO", D(14.0 / 24)}, {"HORA_FIM", D(23.0 / 24)}});
    insert(e, "ZAVRA_PCP.PROCESSO", {{"ID_PROCESSO", N(1)}, {"DESCRICAO", S("DESOSSA")}});
}

void createProducts(db::Engine &e, double today)
{
    insert(e, "ZAVRA_VEN.LINHA_PRODUTO",
           {{"ID_LINHA_PRODUTO", N(1)}, {"DESCRICAO", S("CORTES BOVINOS DESOSSADOS")}, {"ORIGEM", S("P")}});
    insert(e, "ZAVRA_VEN.EMBALAGEM", {{"ID_EMBALAGEM", N(1)}, {"DESCRICAO", S("CAIXA PAPELÃO 20 KG")}, {"PESO", N(0.8)}});
    insert(e, "ZAVRA_VEN.EMBALAGEM", {{"ID_EMBALAGEM", N(2)}, {"DESCRICAO", S("CAIXA PAPELÃO 10 KG")}, {"PESO", N(0.5)}});
    insert(e, "ZAVRA_PCP.FAMILIA", {{"ID_FAMILIA", N(1)}, {"DESCRICAO", S("BOVINOS")}});
    insert(e, "ZAVRA_PCP.GRUPO", {{"ID_GRUPO", N(1)}, {"ID_FAMILIA", N(1)}, {"DESCRICAO", S("CORTES DO TRASEIRO")}});
    insert(e, "ZAVRA_MAT.MATERIAL",
           {{"CODIGO_MATERIAL", N(501)}, {"DESCRICAO", S("ALCATRA BOVINA CX 20 KG")},
            {"CODIGO_ALMOXARIFADO", N(20)}, {"ID_LAYOUT_EXP", N(DemoPlant::kBoxLayout)}});
    insert(e, "ZAVRA_MAT.MATERIAL",
           {{"CODIGO_MATERIAL", N(502)}, {"DESCRICAO", S("PICANHA BOVINA CX 10 KG")},
            {"CODIGO_ALMOXARIFADO", N(20)}, {"ID_LAYOUT_EXP", N(DemoPlant::kBoxLayout)}});
    insert(e, "ZAVRA_MAT.MATERIAL",
           {{"CODIGO_MATERIAL", N(900)}, {"DESCRICAO", S("CARNE BOVINA COM OSSO")}, {"CODIGO_ALMOXARIFADO", N(10)}});
    insert(e, "ZAVRA_PCP.FAMILIA_MATERIA_PRIMA",
           {{"ID_FAMILIA_MATERIA_PRIMA", N(1)}, {"ID_FAMILIA", N(1)}, {"CODIGO_MATERIAL", N(900)}, {"RENDIMENTO", N(0.7)}});

    insert(e, "ZAVRA_VEN.PRODUTO",
           {{"SEQUENCIAL_PRODUTO", N(kProductVariable)},
            {"CODIGO_PRODUTO", S("12345")},
            {"DESCRICAO", S("ALCATRA BOVINA RESFRIADA CX 20 KG")},
            {"ATIVO", N(1)},
            {"ID_LINHA_PRODUTO", N(1)},
            {"ID_GRUPO", N(1)},
            {"CODIGO_MATERIAL", N(501)},
            {"CODIGO_ALMOXARIFADO", N(20)},
            {"ID_EMBALAGEM", N(1)},
            {"CODIGO_UNIDADE_MEDIDA", S("KG")},
            {"TIPO_UNIDADE_MEDIDA", S("P")},
            {"PERMITE_PESO_PADRAO", N(0)},
            {"PESO_LIQUIDO", N(20)},
            {"PESO_BRUTO", N(21)},
            {"LIMITE_MINIMO_PESO", N(5)},
            {"LIMITE_MAXIMO_PESO", N(30)},
            {"QTD_MINIMA_PECAS", N(1)},
            {"QTD_MAXIMA_PECAS", N(20)},
            {"TARA_PRODUCAO", N(0)},
            {"TARA_PECA", N(0.02)},
            {"TIPO_CLASSIFICACAO", S("DES")},
            {"DIAS_VALIDADE", N(90)},
            {"CALCULA_VALIDADE_SOBRE", S("E")}});
    insert(e, "ZAVRA_VEN.PRODUTO",
           {{"SEQUENCIAL_PRODUTO", N(kProductStandard)},
            {"CODIGO_PRODUTO", S("23456")},
            {"DESCRICAO", S("PICANHA BOVINA RESFRIADA CX 10 KG")},
            {"ATIVO", N(1)},
            {"ID_LINHA_PRODUTO", N(1)},
            {"ID_GRUPO", N(1)},
            {"CODIGO_MATERIAL", N(502)},
            {"CODIGO_ALMOXARIFADO", N(20)},
            {"ID_EMBALAGEM", N(2)},
            {"CODIGO_UNIDADE_MEDIDA", S("KG")},
            {"TIPO_UNIDADE_MEDIDA", S("P")},
            {"PERMITE_PESO_PADRAO", N(1)},
            {"TIPO_PESO_PADRAO", S("V")},
            {"PESO_LIQUIDO", N(10)},
            {"PESO_BRUTO", N(10.5)},
            {"VARIACAO_PESO_PADRAO_MINIMO", N(0.5)},
            {"VARIACAO_PESO_PADRAO_MAXIMO", N(0.5)},
            {"LIMITE_MINIMO_PESO", N(5)},
            {"LIMITE_MAXIMO_PESO", N(15)},
            {"QTD_MINIMA_PECAS", N(1)},
            {"QTD_MAXIMA_PECAS", N(20)},
            {"TARA_PRODUCAO", N(0)},
            {"TARA_PECA", N(0)},
            {"TIPO_CLASSIFICACAO", S("DES")},
            {"DIAS_VALIDADE", N(60)},
            {"CALCULA_VALIDADE_SOBRE", S("E")}});
    insert(e, "ZAVRA_VEN.PRODUTO",
           {{"SEQUENCIAL_PRODUTO", N(kProductRawMaterial)},
            {"CODIGO_PRODUTO", S("90000")},
            {"DESCRICAO", S("CARNE BOVINA COM OSSO")},
            {"ATIVO", N(1)},
            {"CODIGO_MATERIAL", N(900)},
            {"CODIGO_ALMOXARIFADO", N(10)},
            {"CODIGO_UNIDADE_MEDIDA", S("KG")},
            {"TIPO_UNIDADE_MEDIDA", S("P")}});
    insert(e, "ZAVRA_VEN.PRODUTO_PCP",
           {{"SEQUENCIAL_PRODUTO", N(kProductVariable)}, {"ID_IDIOMA", N(kLanguage)},
            {"DESCRICAO", S("ALCATRA BOVINA RESFRIADA")}});
    insert(e, "ZAVRA_VEN.PRODUTO_PCP",
           {{"SEQUENCIAL_PRODUTO", N(kProductStandard)}, {"ID_IDIOMA", N(kLanguage)},
            {"DESCRICAO", S("PICANHA BOVINA RESFRIADA")}});

    // Domestic-market destination that keeps separation lots without sampling.
    insert(e, "ZAVRA_PEC.DESTINO_ABATE",
           {{"ID_DESTINO_ABATE", N(1)},
            {"SIGLA", S("MI")},
            {"DESCRICAO", S("MERCADO INTERNO")},
            {"MERCADO_INTERNO", N(1)},
            {"TIPO_DESTINO", S("D")},
            {"MODELO_RASTREABILIDADE", S("N")},
            {"UTILIZA_CONTROLE_PECA", N(0)},
            {"UTILIZA_SEPARACAO_LOTE", N(1)},
            {"QTDE_MAXIMA_KG_LOTE", N(1000)},
            {"FORMATACAO_LOTE", S("000")},
            {"TEMPO_PARADA_LOTE", N(1)},
            {"UTILIZA_COLETA_LOTE", N(0)},
            {"COLETA_PRIMEIRA_CAIXA_LOTE", N(0)},
            {"COLETA_ULTIMA_CAIXA_LOTE", N(0)},
            {"COLETA_ALEATORIA_CAIXA_LOTE", N(0)},
            {"QTDE_CAIXA_COLETA_LOTE", N(0)},
            {"CONTROLE_LOTE_POR_OP", N(0)},
            {"ID_FAMILIA", N(1)}});
    insert(e, "ZAVRA_VEN.ORDEM_VENDA",
           {{"ID_ORDEM_VENDA", N(1)}, {"CODIGO_EMPRESA", N(1)}, {"CODIGO_CLIENTE", N(1)},
            {"ID_DESTINO_ABATE", N(1)}, {"DATA_EMISSAO", D(today)}});
}

void createLayouts(db::Engine &e)
{
    insert(e, "ZAVRA_VEN.LAYOUT_EXP",
           {{"ID_LAYOUT_EXP", N(DemoPlant::kBoxLayout)},
            {"DESCRICAO", S("ETIQUETA DE CAIXA ZPL")},
            {"SQL", S(kBoxLabelSql)},
            {"ATIVO", N(1)},
            {"NOVO_LAYOUT", N(1)},
            {"LAYOUT_ETIQUETA", S(boxLabelZpl(8))},
            {"LAYOUT_ETIQUETA_300DPI", S(boxLabelZpl(12))},
            {"LAYOUT_ETIQUETA_600DPI", S(boxLabelZpl(24))},
            {"TIPO", S("E")},
            {"ID_IDIOMA", N(kLanguage)},
            {"QTDE_UTILIZACAO", N(0)}});
    insert(e, "ZAVRA_VEN.LAYOUT_EXP",
           {{"ID_LAYOUT_EXP", N(DemoPlant::kErrorLayout)},
            {"DESCRICAO", S("PRÉ-ETIQUETA DE ERRO ZPL")},
            {"SQL", S(kErrorLabelSql)},
            {"ATIVO", N(1)},
            {"NOVO_LAYOUT", N(1)},
            {"LAYOUT_ETIQUETA", S(errorLabelZpl(8))},
            {"LAYOUT_ETIQUETA_300DPI", S(errorLabelZpl(12))},
            {"LAYOUT_ETIQUETA_600DPI", S(errorLabelZpl(24))},
            {"TIPO", S("E")},
            {"ID_IDIOMA", N(kLanguage)},
            {"QTDE_UTILIZACAO", N(0)}});
}

// The export layout: one register per ZPL command, each made of constant
// texts and the data query's (already formatted) columns.
void createExportLayout(db::Engine &e)
{
    insert(e, "ZAVRA_VEN.LAYOUT_EXP",
           {{"ID_LAYOUT_EXP", N(DemoPlant::kExportLayout)},
            {"DESCRICAO", S("ETIQUETA DE CAIXA (EXPORTAÇÃO)")},
            {"SQL", S(kBoxLabelSql)},
            {"ATIVO", N(1)},
            {"NOVO_LAYOUT", N(0)},
            {"PREFIXO", S("CX")},
            {"EXTENSAO", S("zpl")},
            {"TIPO", S("E")},
            {"ID_IDIOMA", N(kLanguage)},
            {"QTDE_UTILIZACAO", N(0)}});
    struct Field {
        const char *kind; // "C" constant, "V" column
        const char *content;
    };
    const QList<QList<Field>> registers = {
        {{"C", "^XA^CI28"}},
        {{"C", "^FO30,30^A0N,36,36^FD"}, {"V", "EMPRESA"}, {"C", "^FS"}},
        {{"C", "^FO30,80^A0N,40,40^FD"}, {"V", "DESCRICAO"}, {"C", "^FS"}},
        {{"C", "^FO30,130^A0N,28,28^FDProduto: "}, {"V", "CODIGO_PRODUTO"}, {"C", "^FS"}},
        {{"C", "^FO30,170^A0N,28,28^FDPeso líquido: "}, {"V", "PESO_LIQUIDO"}, {"C", " kg^FS"}},
        {{"C", "^FO30,210^A0N,28,28^FDValidade: "}, {"V", "DATA_VALIDADE"}, {"C", "^FS"}},
        {{"C", "^FO30,260^BY3^BCN,120,Y,N,N^FD"}, {"V", "NUMERO_CAIXA"}, {"C", "^FS"}},
        {{"C", "^XZ"}},
    };
    int fieldId = 0;
    for (int r = 0; r < registers.size(); ++r) {
        const int registerId = DemoPlant::kExportLayout * 100 + r + 1;
        insert(e, "ZAVRA_VEN.LAYOUT_EXP_REGISTRO",
               {{"ID_LAYOUT_EXP_REGISTRO", N(registerId)},
                {"ID_LAYOUT_EXP", N(DemoPlant::kExportLayout)},
                {"ORDEM", N(r + 1)},
                {"FIXO", N(0)}});
        for (int f = 0; f < registers[r].size(); ++f) {
            const Field &field = registers[r][f];
            ++fieldId;
            insert(e, "ZAVRA_VEN.LAYOUT_EXP_CAMPO",
                   {{"ID_LAYOUT_EXP_CAMPO", N(DemoPlant::kExportLayout * 1000 + fieldId)},
                    {"ID_LAYOUT_EXP_REGISTRO", N(registerId)},
                    {"ORDEM", N(f + 1)},
                    {"TIPO", S(field.kind)},
                    {"TAMANHO", N(static_cast<double>(QString::fromUtf8(field.content).size()))},
                    {"CONTEUDO", S(field.content)},
                    {"NOME", S(field.kind[0] == 'V' ? field.content : "TEXTO")},
                    {"ELIMINA_ESPACO_VAZIO", N(0)}});
        }
    }
}

void createLines(db::Engine &e, double today, double now)
{
    for (const Line &l : kLines) {
        insert(e, "ZAVRA_PCP.LINHA_PRODUCAO",
               {{"ID_LINHA_PRODUCAO", N(l.id)},
                {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
                {"DESCRICAO", S(l.description)},
                {"ATIVA", N(1)},
                {"TIPO_PROCESSO", S("D")},
                {"CODIGO_FABRICA", S("7")},
                {"CODIGO_ALMOXARIFADO_PRODUCAO", N(10)},
                {"UTILIZA_ESTEIRA_AUTOMATIZADA", N(1)},
                {"FORNECEDOR_ESTEIRA_AUTOMAT", l.supplier ? S(l.supplier) : Variant()},
                {"HOST_AUTOMATIZACAO", S("127.0.0.1")},
                {"PORT_AUTOMATIZACAO", N(l.port)},
                {"TIMEOUT_PESAGEM", N(3000)},
                {"IMPRIME_ETIQUETA_ERRO", N(1)},
                {"ID_LAYOUT_PRE_ETQ_ERRO", N(DemoPlant::kErrorLayout)},
                {"DESATIVAR_CONTROLE_PC_PRODUZ", N(0)},
                {"PERMITE_SELECIONAR_OP", N(0)},
                {"INFORMAR_QTDE_PECAS", N(1)}});
        insert(e, "ZAVRA_PCP.USUARIO_LINHA_PRODUCAO", {{"USUARIO", S("ZAVRA")}, {"ID_LINHA_PRODUCAO", N(l.id)}});
        // The line's deboning step, weighed out automatically into the
        // storage chamber.
        insert(e, "ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO",
               {{"ID_LINHA_PRODUCAO_PROCESSO", N(l.id)},
                {"ID_LINHA_PRODUCAO", N(l.id)},
                {"ID_PROCESSO", N(1)},
                {"SEQUENCIA", N(1)},
                {"PESAGEM_ENTRADA", S("A")},
                {"PESAGEM_SAIDA", S("M")},
                {"AGRUPAR", S("DESOSSA")},
                {"IMPRIMIR_ETIQUETA", N(1)},
                {"CODIGO_ALMOXARIFADO", N(20)}});

        // The day's order of the line, started, with an item of each product.
        const double order = 100 + l.id;
        insert(e, "ZAVRA_PCP.TABELA_PCP",
               {{"ID_TABELA_PCP", N(order)},
                {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
                {"DESCRICAO", S(QStringLiteral("OP DO DIA - %1").arg(QString::fromUtf8(l.description)))},
                {"ID_LINHA_PRODUCAO", N(l.id)},
                {"DATA_PROGRAMACAO", D(today)},
                {"PRIORIDADE", N(1)},
                {"SITUACAO", S("A")},
                {"SITUACAO_HISTORICO", S("S")}});
        insert(e, "ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP",
               {{"ID_HISTORICO_HORAS_TABELA_PCP", N(order)},
                {"ID_TABELA_PCP", N(order)},
                {"DATA_HORA", D(today)},
                {"SITUACAO", S("I")},
                {"USUARIO", S("ZAVRA")}});
        insert(e, "ZAVRA_PCP.ITEM_TABELA_PCP",
               {{"ID_ITEM_TABELA_PCP", N(order * 10 + 1)},
                {"ID_TABELA_PCP", N(order)},
                {"SEQUENCIAL_PRODUTO", N(kProductVariable)},
                {"SITUACAO", S("A")},
                {"PRIORIDADE_PRODUCAO", N(1)},
                {"ID_PROCESSO", N(1)},
                {"QUANTIDADE_PRODUZIR", N(5000)},
                {"TOLERANCIA", N(10)},
                {"TIPO_UNIDADE_MEDIDA", S("P")},
                {"ID_ORDEM_VENDA", N(1)},
                {"ID_LAYOUT_EXP", N(DemoPlant::kBoxLayout)},
                {"ID_IDIOMA", N(kLanguage)},
                {"ID_PARAMETRO_LOTE", N(1)},
                {"FATOR_RASTREABILIDADE_DESOSSA", N(1)}});
        insert(e, "ZAVRA_PCP.ITEM_TABELA_PCP",
               {{"ID_ITEM_TABELA_PCP", N(order * 10 + 2)},
                {"ID_TABELA_PCP", N(order)},
                {"SEQUENCIAL_PRODUTO", N(kProductStandard)},
                {"SITUACAO", S("A")},
                {"PRIORIDADE_PRODUCAO", N(2)},
                {"ID_PROCESSO", N(1)},
                {"QUANTIDADE_PRODUZIR", N(3000)},
                {"TOLERANCIA", N(10)},
                {"TIPO_UNIDADE_MEDIDA", S("P")},
                {"ID_LAYOUT_EXP", N(DemoPlant::kBoxLayout)},
                {"ID_IDIOMA", N(kLanguage)},
                {"ID_PARAMETRO_LOTE", N(1)},
                {"FATOR_RASTREABILIDADE_DESOSSA", N(1)}});

        for (int k = 1; k <= DemoPlant::kPreLabelsPerLine; ++k) {
            const int id = l.id * 1000 + k;
            insert(e, "ZAVRA_PCP.PRE_ETIQUETA",
                   {{"ID_PRE_ETIQUETA", N(id)},
                    {"ID_ALFA", S(QStringLiteral("PL%1").arg(id, 5, 10, QLatin1Char('0')))},
                    {"ID_LINHA_PRODUCAO", N(l.id)},
                    {"SEQUENCIAL_PRODUTO",
                     N(k <= DemoPlant::kPreLabelsPerLine / 2 ? kProductVariable : kProductStandard)},
                    {"DATA_CRIACAO", D(now)},
                    {"AMOSTRA", S("N")},
                    {"AMOSTRA_AUTOMATICA", N(0)},
                    {"ULTIMA_ETIQUETA_LOTE", N(0)}});
        }
    }
}

void createWorkstation(db::Engine &e)
{
    insert(e, "ZAVRA_PCP.BALANCA",
           {{"ID_BALANCA", N(1)}, {"NOME_MODELO_BALANCA", S("BALANÇA GENÉRICA")}, {"ROTINA", S("G")},
            {"FORMA_ENVIO_PESO", N(0)}});
    insert(e, "ZAVRA_PCP.PARAMETRO_BALANCA",
           {{"ID_PARAMETRO_BALANCA", N(1)},
            {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
            {"ESTACAO", S(DemoPlant::kWorkstation)},
            {"BALANCA", S("BALANÇA GENÉRICA")},
            {"BITS_SEGUNDOS", N(9600)},
            {"BITS_DADOS", N(8)},
            {"BITS_PARADA", N(1)},
            {"PARIDADE", S("Nenhum")},
            {"CONTROLE_FLUXO", S("Nenhum")},
            {"UTILIZA_ESTABILIZACAO_BALANCAO", N(1)},
            {"PORTA_LEITOR", S("COM1")},
            {"TIPO_LEITOR", S("SERIAL")},
                        {"STRING_FIM_LEITOR", S("\r")},
            {"BITS_SEGUNDOS_LEITOR", N(9600)},
            {"BITS_DADOS_LEITOR", N(8)},
            {"BITS_PARADA_LEITOR", N(1)},
            {"PARIDADE_LEITOR", S("Nenhum")},
            {"CONTROLE_FLUXO_LEITOR", S("Nenhum")},
            {"ENVIAR_FEEDBACK_LEITOR_SERIAL", N(0)},
            {"USA_SPOOL_IMPRESSAO_ETIQUETA", N(0)},
            {"TERMINAL_SEM_PORTA_SERIAL", N(0)},
            {"PORTA_IMPRESSORA_1", S("socket://127.0.0.1:9100")},
            {"RESOLUCAO_IMPRESSORA_ZEBRA", S("1")},
            {"PLC_COMUNICACAO", S("TAG")},
            {"PLC_TAG_SERVER", S("127.0.0.1:9103")},
            {"PLC_TAG_IDENTIFICADOR", S("ESTEIRA.IDENTIFICADOR")},
            {"PLC_TAG_READ_ITEM1", S("ESTEIRA.DADOS")},
            {"PLC_TAG_WRITE_ITEM1", S("ESTEIRA.LEITURA_OK")}});
    // The scale reached over TCP: frames are STX, "S" when stable, six digits
    // of weight with three decimals, CR.
    insert(e, "ZAVRA_PCP.PARAMETRO_BALANCA_ITEM",
           {{"ID_PARAMETRO_BALANCA_ITEM", N(1)},
            {"ID_PARAMETRO_BALANCA", N(1)},
            {"ID_BALANCA", N(1)},
            {"DESCRICAO_BALANCA", S("BALANÇA DA LINHA 4")},
            {"PADRAO", N(1)},
            {"COMUNICACAO", S("I")},
            {"IP", S("127.0.0.1")},
            {"IP_PORTA", N(9105)},
            {"DETECTAR_PORTA_SERIAL", N(0)},
            {"PROTOCOLO_CAPTURA_PESO", N(0)},
            {"TAMANHO_BUFFER", N(8)},
            {"INICIO_STRING", N(2)},
            {"FIM_STRING", N(13)},
            {"POSICOES_ESTAB", N(1)},
            {"CARACTER_ESTAB", S("S")},
            {"CARACTER_ZERADA", S("Z")},
            {"UTILIZA_ESTABILIZACAO_BALANCA", N(1)},
            {"POSICOES_PESO", N(2)},
            {"TAMANHO_STRING", N(6)},
            {"NUMERO_DECIMAIS", N(3)},
            {"QUANTIDADE_VERIFICACAO_PESO", N(2)},
            {"VARIACAO_VERIFICACAO_PESO", N(0)},
            {"SLEEP", N(50)}});
}

// What the label worker's optional checks and records work with: the heads
// that entered each order's deboning, the day's slaughter registry, a traced
// receipt of raw material with its received box, a box of yesterday in stock
// that can be reprocessed, shelves for both products and loose boxes, and
// internal labels not yet in a box.
void createLabelRecords(db::Engine &e, double today, double now)
{
    for (const Line &l : kLines) {
        const double order = 100 + l.id;
        for (int k = 1; k <= 3; ++k)
            insert(e, "ZAVRA_PEC.PESAGEM_DESOSSA",
                   {{"ID_PESAGEM_DESOSSA", N(order * 10 + k)},
                    {"ID_TABELA_PCP", N(order)},
                    {"ID_LINHA_PRODUCAO", N(l.id)},
                    {"DATA_PESAGEM", D(today + k / 24.0)},
                    {"QUANTIDADE_PECAS", N(100)},
                    {"PESO", N(22500)}});
    }

    // Two slaughter lots of the day; each carcass is registered by halves
    // whose tags share the carcass's first four characters.
    struct Carcass {
        const char *tag;
        int lot;
        const char *result;
    };
    const Carcass carcasses[] = {
        {"0001", 1, "EX"}, {"0002", 1, "EX"}, {"0003", 1, "NR"},
        {"0004", 2, "EX"}, {"0005", 2, "ME"}, {"0006", 2, "EX"},
    };
    int registry = 0;
    for (const Carcass &c : carcasses) {
        for (const char *half : {"A", "B"}) {
            insert(e, "ZAVRA_PEC.REGISTRO_ABATE",
                   {{"ID_REGISTRO_ABATE", N(++registry)},
                    {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
                    {"DATA_ABATE", D(today)},
                    {"ID_LOTE_ABATE", N(c.lot)},
                    {"CRACHA", S(QString::fromLatin1(c.tag) + QLatin1String(half))},
                    {"RESULTADO_CLASSIFICACAO", S(c.result)},
                    {"IMPRIMIU", N(0)},
                    {"SEGUNDA_VIA", N(0)}});
        }
    }

    // Raw material received yesterday and traced: 5000 kg entered as one box.
    insert(e, "ZAVRA_VEN.RECEPCAO_PRODUTO",
           {{"ID_ORDEM_RECEBIMENTO", N(1)},
            {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
            {"DATA_RECEPCAO", D(today - 1)},
            {"SEQUENCIAL_PRODUTO", N(kProductRawMaterial)},
            {"PESO", N(5000)}});
    insert(e, "ZAVRA_PCP.RECEPCAO_ITEM_RASTREADO",
           {{"ID_RECEPCAO_ITEM_RASTREADO", N(DemoPlant::kTracedReceiptItem)},
            {"ID_ORDEM_RECEBIMENTO", N(1)},
            {"SEQUENCIAL_PRODUTO", N(kProductRawMaterial)},
            {"PESO", N(5000)},
            {"IGNORAR_RECEPCAO", N(0)}});
    insert(e, "ZAVRA_PCP.LOTE_ENTRADA",
           {{"ID_LOTE_ENTRADA", N(DemoPlant::kReceivedBox)},
            {"NUMERO_CAIXA", S("REC-000001")},
            {"SEQUENCIAL_PRODUTO", N(kProductRawMaterial)},
            {"PESO", N(5000)},
            {"QUANTIDADE", N(1)},
            {"DATA_PRODUCAO", D(today - 1)},
            {"CODIGO_ALMOXARIFADO", N(10)},
            {"ID_RECEPCAO_ORIGEM", N(1)},
            {"ID_RASTREIO_ORIGEM", N(DemoPlant::kTracedReceiptItem)},
            {"ID_ITEM_RECEPCAO", N(DemoPlant::kTracedReceiptItem)},
            {"CANCELADO", N(0)}});

    // Yesterday's box of the variable-weight product, in stock.
    insert(e, "ZAVRA_PCP.LOTE_ENTRADA",
           {{"ID_LOTE_ENTRADA", N(DemoPlant::kStockBox)},
            {"NUMERO_CAIXA", S("ESTQ-000001")},
            {"SEQUENCIAL_PRODUTO", N(kProductVariable)},
            {"PESO", N(19.5)},
            {"QUANTIDADE", N(10)},
            {"DATA_PRODUCAO", D(today - 1)},
            {"DATA_VALIDADE", D(today + 89)},
            {"TIPO_MOVIMENTO", N(1)},
            {"ESPECIE_MOVIMENTO", S("PRD")},
            {"PRODUCAO", N(1)},
            {"REPROCESSAMENTO", N(0)},
            {"CANCELADO", N(0)},
            {"ID_LINHA_PRODUCAO", N(1)},
            {"NOME_TERMINAL", S(DemoPlant::kWorkstation)}});

    // Corridor 1: two shelves of the variable-weight product; corridor 2:
    // one of the standard-weight product; corridor 3: loose boxes. Five
    // slots each, all free.
    struct Shelf {
        int id;
        int number;
        int corridor;
        double product; // 0: loose
    };
    const Shelf shelves[] = {
        {1, 1, 1, kProductVariable},
        {2, 2, 1, kProductVariable},
        {3, 1, 2, kProductStandard},
        {4, 1, 3, 0},
    };
    for (const Shelf &sh : shelves) {
        insert(e, "ZAVRA_PCP.PRATELEIRA",
               {{"ID_PRATELEIRA", N(sh.id)},
                {"CODIGO_EMPRESA", N(DemoPlant::kCompany)},
                {"NUMERO_PRATELEIRA", N(sh.number)},
                {"CORREDOR", N(sh.corridor)},
                {"SEQUENCIAL_PRODUTO", sh.product > 0 ? N(sh.product) : Variant()}});
        for (int k = 1; k <= 5; ++k)
            insert(e, "ZAVRA_PCP.ITEM_PRATELEIRA",
                   {{"ID_ITEM_PRATELEIRA", N(sh.id * 100 + k)},
                    {"ID_PRATELEIRA", N(sh.id)},
                    {"ORDEM", N(k)}});
    }

    for (int k = 1; k <= 3; ++k)
        insert(e, "ZAVRA_PCP.ETIQUETA_INTERNA",
               {{"ID_ETIQUETA_INTERNA", N(k)},
                {"SEQUENCIAL_PRODUTO", N(kProductVariable)},
                {"CODIGO_BARRAS", S(QStringLiteral("INT%1").arg(k, 6, 10, QLatin1Char('0')))},
                {"QUANTIDADE_IMPRESSA", N(1)},
                {"DATA_CRIACAO", D(now)}});
}

} // namespace

void DemoPlant::create(db::Engine &engine)
{
    const double now = engine.sysdate().days();
    const double today = std::floor(now);
    createCompany(engine);
    createLayouts(engine);
    createExportLayout(engine);
    createProducts(engine, today);
    createLines(engine, today, now);
    createWorkstation(engine);
    createLabelRecords(engine, today, now);
}

qint64 DemoPlant::extraPreLabelId(int line, int k)
{
    return static_cast<qint64>(line) * 100'000'000 + k;
}

QString DemoPlant::extraPreLabelAlfa(int line, int k)
{
    return QString::number(line) + QStringLiteral("%1").arg(k, 6, 10, QLatin1Char('0'));
}

QString DemoPlant::extraPreLabelProduct(int k)
{
    return k % 3 == 0 ? QStringLiteral("23456") : QStringLiteral("12345");
}

int DemoPlant::lastExtraPreLabel(db::Engine &engine, int line)
{
    const auto rows = engine.queryNative(
        QStringLiteral("SELECT MAX(ID_PRE_ETIQUETA) FROM \"ZAVRA_PCP.PRE_ETIQUETA\" "
                       "WHERE ID_PRE_ETIQUETA > ? AND ID_PRE_ETIQUETA <= ?"),
        {N(static_cast<double>(extraPreLabelId(line, 0))),
         N(static_cast<double>(extraPreLabelId(line, kMaxExtraPreLabels)))});
    if (rows.isEmpty() || rows.first().isEmpty() || rows.first().first().isNull())
        return 0;
    return static_cast<int>(rows.first().first().toDouble() - static_cast<double>(extraPreLabelId(line, 0)));
}

void DemoPlant::addPreLabels(db::Engine &engine, int line, int first, int count)
{
    if (count <= 0)
        return;
    // Copies of the line's first pre-label, with their own ids and products.
    engine.queryNative(
        QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT ? UNION ALL SELECT k + 1 FROM n WHERE k < ?) "
            "INSERT INTO \"ZAVRA_PCP.PRE_ETIQUETA\" (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
            "SEQUENCIAL_PRODUTO, DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE) "
            "SELECT ? + k, ? || printf('%06d', k), ID_LINHA_PRODUCAO, "
            "CASE WHEN k % 3 = 0 THEN ? ELSE ? END, ?, AMOSTRA, AMOSTRA_AUTOMATICA, "
            "ULTIMA_ETIQUETA_LOTE FROM \"ZAVRA_PCP.PRE_ETIQUETA\", n WHERE ID_PRE_ETIQUETA = ?"),
        {N(first), N(first + count - 1), N(static_cast<double>(extraPreLabelId(line, 0))),
         S(QString::number(line)), N(kProductStandard), N(kProductVariable),
         D(engine.sysdate().days()), N(line * 1000 + 1)});
}

void DemoPlant::setDevicePorts(db::Engine &engine, const DevicePorts &ports)
{
    engine.transaction([&] {
        for (const Line &l : kLines) {
            const QLatin1String supplier(l.supplier ? l.supplier : "");
            const int port = !l.supplier                                   ? l.port
                             : supplier == QLatin1String("Aplipack")       ? ports.aplipack
                             : supplier == QLatin1String("Torfresma")      ? ports.torfresma
                                                                           : ports.asuan;
            engine.queryNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET "
                                              "PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = ?"),
                               {N(port), N(l.id)});
        }
        engine.queryNative(
            QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET PORTA_IMPRESSORA_1 = ?, "
                           "PLC_TAG_SERVER = ? WHERE ESTACAO = ?"),
            {S(QStringLiteral("socket://127.0.0.1:%1").arg(ports.printer)),
             S(QStringLiteral("127.0.0.1:%1").arg(ports.asuan)), S(kWorkstation)});
        engine.queryNative(QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" SET IP_PORTA = ? "
                                          "WHERE ID_PARAMETRO_BALANCA_ITEM = 1"),
                           {N(ports.scale)});
    });
}

namespace {

double number(db::Engine &e, const QString &sql, const QList<Variant> &args = {})
{
    return e.queryNative(sql, args).at(0).at(0).toDouble();
}

// Copies the rows of `table` that `where` picks (its `?` bound to `args`),
// with the columns named in `changed` given those values instead.
void copyRows(db::Engine &e, const QString &table, const QString &where, const QList<Variant> &args,
              const QList<std::pair<QString, Variant>> &changed)
{
    QStringList columns;
    for (const auto &row : e.queryNative(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        columns.append(row.at(1).toString());
    QStringList picks;
    QList<Variant> values;
    for (const QString &c : columns) {
        auto it = std::find_if(changed.begin(), changed.end(),
                               [&c](const auto &ch) { return ch.first == c; });
        if (it == changed.end()) {
            picks.append(QLatin1Char('"') + c + QLatin1Char('"'));
        } else {
            picks.append(QStringLiteral("?"));
            values.append(it->second);
        }
    }
    const QString quoted =
        QLatin1Char('"') + columns.join(QStringLiteral("\", \"")) + QLatin1Char('"');
    e.queryNative(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE %4")
                      .arg(table, quoted, picks.join(QStringLiteral(", ")), where),
                  values + args);
}

// Copies the rows of `table` that belong to order `from` to order `to`,
// each under the next free number of its `id` column, its `date` column
// (when named) moved on by `shift` days.
void copyOrderRows(db::Engine &e, const QString &table, const QString &id, const QString &date,
                   double from, double to, double shift)
{
    const auto rows = e.queryNative(
        QStringLiteral("SELECT \"%1\", %2 FROM \"%3\" WHERE ID_TABELA_PCP = ? ORDER BY 1")
            .arg(id, date.isEmpty() ? QStringLiteral("NULL") : date, table),
        {N(from)});
    for (const auto &row : rows) {
        QList<std::pair<QString, Variant>> changed{
            {id, N(number(e, QStringLiteral("SELECT MAX(\"%1\") + 1 FROM \"%2\"").arg(id, table)))},
            {QStringLiteral("ID_TABELA_PCP"), N(to)}};
        if (!date.isEmpty())
            changed.append({date, D(row.at(1).toDouble() + shift)});
        copyRows(e, table, QStringLiteral("\"%1\" = ?").arg(id), {row.at(0)}, changed);
    }
}

} // namespace

void DemoPlant::prepareForToday(db::Engine &engine)
{
    const double today = std::floor(engine.sysdate().days());
    engine.transaction([&] {
        for (const Line &l : kLines) {
            // The line's newest order; a day without one of its own gets a
            // copy for that day, as a plant programs each day's orders, so
            // that no order collects the boxes of every day the demo ran.
            const auto newest = engine.queryNative(
                QStringLiteral(
                    "SELECT ID_TABELA_PCP, DATA_PROGRAMACAO FROM \"ZAVRA_PCP.TABELA_PCP\" "
                    "WHERE ID_LINHA_PRODUCAO = ? ORDER BY ID_TABELA_PCP DESC LIMIT 1"),
                {N(l.id)});
            if (newest.isEmpty())
                continue;
            double order = newest.at(0).at(0).toDouble();
            const double programmed = std::floor(newest.at(0).at(1).toDouble());
            if (programmed != today) {
                const double from = order;
                order = number(engine, QStringLiteral("SELECT MAX(ID_TABELA_PCP) + 1 "
                                                      "FROM \"ZAVRA_PCP.TABELA_PCP\""));
                copyRows(engine, QStringLiteral("ZAVRA_PCP.TABELA_PCP"),
                         QStringLiteral("ID_TABELA_PCP = ?"), {N(from)},
                         {{QStringLiteral("ID_TABELA_PCP"), N(order)},
                          {QStringLiteral("DATA_PROGRAMACAO"), D(today)}});
                const double shift = today - programmed;
                copyOrderRows(engine, QStringLiteral("ZAVRA_PCP.ITEM_TABELA_PCP"),
                              QStringLiteral("ID_ITEM_TABELA_PCP"), {}, from, order, shift);
                copyOrderRows(engine, QStringLiteral("ZAVRA_PEC.PESAGEM_DESOSSA"),
                              QStringLiteral("ID_PESAGEM_DESOSSA"), QStringLiteral("DATA_PESAGEM"),
                              from, order, shift);
                copyOrderRows(engine, QStringLiteral("ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP"),
                              QStringLiteral("ID_HISTORICO_HORAS_TABELA_PCP"),
                              QStringLiteral("DATA_HORA"), from, order, shift);
            }
            engine.queryNative(
                QStringLiteral("UPDATE \"ZAVRA_PCP.ITEM_TABELA_PCP\" SET QUANTIDADE_PRODUZIR = ? "
                               "WHERE ID_TABELA_PCP = ?"),
                {N(100'000'000), N(order)});
        }
    });
}

QList<DemoPlant::SampleBox> DemoPlant::sampleBoxes()
{
    QList<SampleBox> boxes;
    SampleBox aplipack;
    aplipack.line = 1;
    aplipack.supplier = QStringLiteral("Aplipack");
    aplipack.automationPort = 9101;
    aplipack.preLabel = 1001;
    aplipack.productCode = QStringLiteral("12345");
    aplipack.sourceText = QStringLiteral("01PL01001 012345010 21.00");
    aplipack.boxString = QStringLiteral("0000123450000001001R1010%21000g");
    aplipack.netWeight = 20;
    boxes.append(aplipack);

    SampleBox torfresma;
    torfresma.line = 2;
    torfresma.supplier = QStringLiteral("Torfresma");
    torfresma.automationPort = 9102;
    torfresma.preLabel = 2001;
    torfresma.productCode = QStringLiteral("12345");
    torfresma.boxString = QStringLiteral("0000123450000002001R1010%21000g");
    torfresma.sourceText = torfresma.boxString;
    torfresma.netWeight = 20;
    boxes.append(torfresma);

    SampleBox asuan;
    asuan.line = 3;
    asuan.supplier = QStringLiteral("Asuan");
    asuan.automationPort = 9103;
    asuan.preLabel = 3011;
    asuan.productCode = QStringLiteral("23456");
    asuan.boxString = QStringLiteral("0000234560000003011R1005%10500g");
    asuan.sourceText = asuan.boxString;
    asuan.netWeight = 10;
    boxes.append(asuan);

    SampleBox reader;
    reader.line = 4;
    reader.automationPort = 9104;
    reader.preLabel = 4001;
    reader.productCode = QStringLiteral("12345");
    reader.sourceText = QStringLiteral("0000123450000004001R1010%");
    reader.scaleFrame = QStringLiteral("\x02S021000\r");
    reader.boxString = QStringLiteral("0000123450000004001R1010%21000g");
    reader.netWeight = 20;
    boxes.append(reader);
    return boxes;
}

} // namespace plantdb
