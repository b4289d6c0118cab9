#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>

// A stand-in started by a test ends with the test program, however that
// ends: the thread sanitizer ends it at its first report, without running a
// destructor, and a stand-in left behind would keep ctest waiting on the
// output it shares with the test. Call before start().
inline void morreComOTeste(QProcess &processo)
{
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
