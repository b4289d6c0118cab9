#include "TFixCriticalSection.h"

TFixCriticalSection SecaoCriticaEtiqueta;
