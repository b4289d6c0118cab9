#pragma once

#include <QDateTime>

namespace report {

// What a page's variables show.
struct PageInfo {
    int number = 1;
    int count = 1;
    QDateTime date;
};

} // namespace report
