#include "QtToolIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <functional>

namespace ui::QtToolIcons {

namespace {

QIcon standard(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon exit()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(90, 60, 30), 2));
        p.setBrush(QColor(181, 136, 80));
        p.drawRect(QRectF(6, 3, 16, 26));
        p.setBrush(QColor(90, 60, 30));
        p.drawEllipse(QPointF(18, 16), 1.5, 1.5);
        p.setPen(QPen(QColor(0, 120, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(20, 16), QPointF(30, 16));
        p.drawLine(QPointF(26, 12), QPointF(30, 16));
        p.drawLine(QPointF(26, 20), QPointF(30, 16));
    });
}

QIcon print()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 20, 14, 9));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(QPointF(11, 23), QPointF(21, 23));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setBrush(QColor(0, 170, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    });
}

QIcon ok()
{
    return standard(QStyle::SP_DialogOkButton);
}

QIcon cancel()
{
    return standard(QStyle::SP_DialogCancelButton);
}

QIcon search()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(40, 40, 120), 3));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(QColor(40, 40, 120), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
    });
}

QIcon firstPage()
{
    return standard(QStyle::SP_MediaSkipBackward);
}

QIcon priorPage()
{
    return standard(QStyle::SP_MediaSeekBackward);
}

QIcon nextPage()
{
    return standard(QStyle::SP_MediaSeekForward);
}

QIcon lastPage()
{
    return standard(QStyle::SP_MediaSkipForward);
}

} // namespace ui::QtToolIcons
