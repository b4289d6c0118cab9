#include "platform/ui/QtGuardedApplication.h"

#include <gtest/gtest.h>

// Screens are exercised on the offscreen platform, so every test program owns
// an application object: the one the host makes, which reports errors that
// escape a screen's handler once the module has installed its handler.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::QtGuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
