#pragma once

#include <functional>

// Runs fn on the user-interface thread and waits until it has run. Called on
// that thread, or with no application object, fn runs at once. An exception
// thrown by fn reaches the caller.
void SincronizarComInterface(const std::function<void()> &fn);
