#pragma once

#include "platform/core/DateTime.h"

#include <functional>

// The console refuses to open when the workstation's clock is more than three
// hours away from the server's, either way. The bounds are inclusive and
// compared to the millisecond, so that exactly three hours still passes.
bool RelogioDentroDoLimite(core::DateTime local, core::DateTime servidor);

// The workstation's clock; tests replace it (nullptr restores the system's).
core::DateTime RelogioLocal();
void setRelogioLocal(std::function<core::DateTime()> clock);
