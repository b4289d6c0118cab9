#pragma once

#include <QIcon>

namespace ui {

// Pictures of the tool-bar buttons of the module's screens, drawn in code
// (the style's own where it has one) so no image files ship with the module.
namespace QtToolIcons {

QIcon exit();
QIcon print();
QIcon ok();
QIcon cancel();
QIcon search();
QIcon firstPage();
QIcon priorPage();
QIcon nextPage();
QIcon lastPage();

} // namespace QtToolIcons

} // namespace ui
