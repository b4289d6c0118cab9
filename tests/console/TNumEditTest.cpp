#include "console/TNumEdit.h"

#include "ScreenHelpers.h"
#include "support/QtPrinters.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TNumEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new TNumEdit(&window);
        edit->setObjectName(QStringLiteral("NumEdit1"));
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        ASSERT_TRUE(showActive(&window));
    }

    QWidget window;
    TNumEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(TNumEditTest, TypingEditsTheValueAndTheSignToggles)
{
    other->setFocus();
    edit->setValue(12.5);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("12,50"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12,50")) << "the focus selects the whole text";

    edit->setCursorPosition(1);
    typeText(edit, QStringLiteral("."));
    EXPECT_EQ(edit->cursorPosition(), 3) << "the point moves the caret after the comma";
    typeText(edit, QStringLiteral("-"));
    EXPECT_EQ(edit->text(), QStringLiteral("-12,50"));
    EXPECT_DOUBLE_EQ(edit->Value(), -12.5);
    typeText(edit, QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    typeText(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,50")) << "letters are refused";
}

TEST_F(TNumEditTest, WithoutFocusTheValueShowsThousandsSeparators)
{
    edit->setValue(1234.56);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->displayText_(), QStringLiteral("1.234,56"));
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->displayText_(), QStringLiteral("1234,56"));
    // Pasted separators are ignored when the text is read.
    edit->setText(QStringLiteral("1.234,56"));
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.56);
    edit->setDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("1235"));
}

TEST_F(TNumEditTest, LeavingOutsideTheRangeKeepsTheFocus)
{
    edit->setMinValue(1);
    edit->setMaxValue(10);
    edit->setValue(11);
    int outOfRange = 0;
    int exits = 0;
    QObject::connect(edit, &TNumEdit::OnOutOfRange, edit, [&](QObject *sender) {
        EXPECT_EQ(sender, edit);
        ++outOfRange;
    });
    QObject::connect(edit, &TNumEdit::OnExit, edit, [&] { ++exits; });
    edit->setFocus();
    QApplication::processEvents();
    other->setFocus();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());

    edit->setValue(10);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(other->hasFocus());

    // No range at all.
    edit->setMinValue(0);
    edit->setMaxValue(0);
    edit->setValue(-5000);
    EXPECT_TRUE(edit->dentroDaFaixa());
}

} // namespace
