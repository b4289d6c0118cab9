#pragma once

#include "platform/db/DateTime.h"

#include <functional>

// The console refuses to open when the workstation's clock is more than three
// hours away from the server's, either way. The bounds are inclusive and
// compared to the millisecond, so that exactly three hours still passes.
bool RelogioDentroDoLimite(db::DateTime local, db::DateTime servidor);

// The workstation's clock; tests replace it (nullptr restores the system's).
db::DateTime RelogioLocal();
void setRelogioLocal(std::function<db::DateTime()> clock);
