#pragma once

// Widget-free code of the labels layer that uses one of its own screens.
#include "QtMensagem.h"
