#pragma once

// Code of the labels layer that stays within what it may use.
#include "base/Utilitarios.h"
