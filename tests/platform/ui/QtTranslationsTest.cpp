#include "platform/ui/QtTranslations.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(QtTranslationsTest, QtsOwnButtonsAndTheCalendarSpeakPortugueseOnAnEnglishMachine)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        QDialogButtonBox antes(QDialogButtonBox::Cancel);
        ASSERT_EQ(antes.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
    ASSERT_TRUE(ui::installQtTranslations());
    // A second call changes nothing and says the translation is there.
    EXPECT_TRUE(ui::installQtTranslations());

    QDialogButtonBox botoes(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(botoes.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(botoes.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    QCalendarWidget calendario;
    EXPECT_EQ(calendario.locale().monthName(12), QStringLiteral("dezembro"));
    EXPECT_EQ(QLocale().dayName(1), QStringLiteral("segunda-feira"));
}

} // namespace
