/*
 * Decides whether two clocks agree within three hours and supplies the workstation's time, from
 * the system or from a replacement guarded by a mutex.
 */
#include "VerificacaoRelogio.h"

#include <QMutex>

#include <cmath>

namespace {
QMutex g_mutex;
std::function<core::DateTime()> &clockOverride()
{
    static std::function<core::DateTime()> clock;
    return clock;
}
} // namespace

bool RelogioDentroDoLimite(core::DateTime local, core::DateTime servidor)
{
    constexpr qint64 kLimitMs = 3LL * 3600 * 1000; // 0.125 day
    // Rounding to whole milliseconds absorbs floating-point error in the day difference: 0.125 day
    // becomes 10800000 and passes, 10800001 fails.
    const auto diff = static_cast<qint64>(std::llround((local.days() - servidor.days()) * 86400000.0));
    return diff >= -kLimitMs && diff <= kLimitMs;
}

core::DateTime RelogioLocal()
{
    QMutexLocker lock(&g_mutex);
    // The replacement runs with the mutex held, so it must not call RelogioLocal or
    // setRelogioLocal itself.
    return clockOverride() ? clockOverride()() : core::DateTime::now();
}

void setRelogioLocal(std::function<core::DateTime()> clock)
{
    QMutexLocker lock(&g_mutex);
    clockOverride() = std::move(clock);
}
