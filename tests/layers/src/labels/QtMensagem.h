#pragma once

// A screen of the labels layer.
#include <QDialog>
