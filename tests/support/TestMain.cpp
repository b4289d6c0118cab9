#include <QApplication>

#include <gtest/gtest.h>

// Screens are exercised on the offscreen platform, so every test program owns
// a QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
