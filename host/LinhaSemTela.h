#pragma once

#include "console/ConsoleSemTela.h"

#include <optional>

class QIODevice;
class SinaisDeParada;

// Runs the line with no window on the event loop until it ends or `sinais`
// stops it: the line's exit code, or nothing when it did not start (the
// reason logged as the command's failure). The caller keeps `sinais`, so that a stop signal that
// comes once the line is over does not end the process mid-way.
std::optional<int> correrLinhaSemTela(const ConsoleSemTela::Opcoes &opcoes, QIODevice &saida,
                                      QIODevice &diagnostico, SinaisDeParada &sinais);
