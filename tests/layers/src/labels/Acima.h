#pragma once

// Widget-free code of the labels layer that reaches up into the worker.
#include "worker/Ciclo.h"
