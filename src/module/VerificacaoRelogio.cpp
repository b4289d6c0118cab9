#include "VerificacaoRelogio.h"

#include <QMutex>

#include <cmath>

namespace {
QMutex g_mutex;
std::function<db::DateTime()> &clockOverride()
{
    static std::function<db::DateTime()> clock;
    return clock;
}
} // namespace

bool RelogioDentroDoLimite(db::DateTime local, db::DateTime servidor)
{
    constexpr qint64 kLimitMs = 3LL * 3600 * 1000; // 0.125 day
    const auto diff = static_cast<qint64>(std::llround((local.days() - servidor.days()) * 86400000.0));
    return diff >= -kLimitMs && diff <= kLimitMs;
}

db::DateTime RelogioLocal()
{
    QMutexLocker lock(&g_mutex);
    return clockOverride() ? clockOverride()() : db::DateTime::now();
}

void setRelogioLocal(std::function<db::DateTime()> clock)
{
    QMutexLocker lock(&g_mutex);
    clockOverride() = std::move(clock);
}
