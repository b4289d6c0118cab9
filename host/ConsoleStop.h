#pragma once

class QWidget;

// How `console` and `demo` leave an open console as a person would, when
// they are told to stop (SIGINT, SIGTERM, the demo's own end).

// The production console's window, when one is shown.
QWidget *consoleWindow();

// "Parar" when the line runs (the console keeps its window while it does),
// then closes the console. Gives up waiting after ten seconds and ends the
// event loop anyway.
void stopAndClose(int attempt = 0);
