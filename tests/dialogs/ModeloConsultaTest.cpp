#include "dialogs/ModeloConsulta.h"

#include "PesquisaFixture.h"

#include <QAbstractItemModelTester>

namespace {

class ModeloConsultaTest : public PesquisaFixture {
protected:
    db::Query q{QStringLiteral("Data_Base")};
};

TEST_F(ModeloConsultaTest, ShowsTheRowsAndKeepsTheStatementsCursor)
{
    ModeloConsulta modelo(q);
    QAbstractItemModelTester tester(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(modelo.rowCount(), 0) << "closed statement";
    q.setSql(QStringLiteral(
        "SELECT 0 SEL, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_PRODUTO FROM ZAVRA_VEN.PRODUTO "
        "ORDER BY SEQUENCIAL_PRODUTO"));
    q.open();
    q.moveTo(3);
    modelo.recarrega();
    EXPECT_EQ(q.recNo(), 4);
    EXPECT_EQ(modelo.rowCount(), 6);
    EXPECT_EQ(modelo.columnCount(), 4);
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CODIGO_PRODUTO"));
    modelo.setTitulo(1, QStringLiteral("Código"));
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(modelo.data(modelo.index(3, 2)).toString(), QStringLiteral("Alcatra d'Oeste"));
    EXPECT_FALSE(modelo.data(modelo.index(4, 2)).isValid()) << "null shows nothing";
    EXPECT_EQ(modelo.data(modelo.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);

    // The selection column: a check box changed in memory only.
    modelo.setColunaMarcacao(0);
    EXPECT_TRUE(modelo.flags(modelo.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(modelo.data(modelo.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(modelo.setData(modelo.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(modelo.data(modelo.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(modelo.valor(1, 0).toInt(), 1);
    EXPECT_FALSE(modelo.setData(modelo.index(1, 1), QStringLiteral("X"), Qt::EditRole))
        << "data is read-only";

    modelo.corDoTexto = [](int linha) { return linha == 2 ? QColor(Qt::red) : QColor(); };
    EXPECT_EQ(modelo.data(modelo.index(2, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(modelo.data(modelo.index(1, 1), Qt::ForegroundRole).isValid());

    q.close();
    modelo.recarrega();
    EXPECT_EQ(modelo.rowCount(), 0);
}

} // namespace
