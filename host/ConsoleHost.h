#pragma once

#include <QString>

#include <functional>

// What `console` and `demo` share: the display check and the console opened
// through the module's entry points.

// True when Qt has somewhere to show windows: a platform named in
// QT_QPA_PLATFORM, or an X or Wayland display.
bool hasDisplay();

// Plays the ERP on the plant database `file`: writes the session parameters,
// opens and sets up the connection, loads the module from `modulePath` and
// hands it the connection, runs `afterSync` (may be empty), opens the console
// and returns once it is closed and the module has let go. Needs the
// application object; throws std::runtime_error on failure.
void openConsole(const QString &file, const QString &modulePath, bool modal,
                 const std::function<void()> &afterSync);
