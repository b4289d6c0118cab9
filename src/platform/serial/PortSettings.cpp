#include "PortSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace serial {

namespace {

const QString kSection = QStringLiteral("ComPort/");

QString stopBitsText(StopBits s)
{
    switch (s) {
    case StopBits::One:
        return QStringLiteral("1");
    case StopBits::OneAndHalf:
        return QStringLiteral("1.5");
    case StopBits::Two:
        break;
    }
    return QStringLiteral("2");
}

const QList<QPair<Parity, QString>> &parityNames()
{
    static const QList<QPair<Parity, QString>> names{{Parity::None, QStringLiteral("None")},
                                                     {Parity::Even, QStringLiteral("Even")},
                                                     {Parity::Odd, QStringLiteral("Odd")},
                                                     {Parity::Mark, QStringLiteral("Mark")},
                                                     {Parity::Space, QStringLiteral("Space")}};
    return names;
}

const QList<QPair<FlowControl, QString>> &flowNames()
{
    static const QList<QPair<FlowControl, QString>> names{
        {FlowControl::None, QStringLiteral("None")},
        {FlowControl::Hardware, QStringLiteral("Hardware")},
        {FlowControl::Software, QStringLiteral("Software")}};
    return names;
}

template <typename E> QString nameOf(const QList<QPair<E, QString>> &names, E value)
{
    for (const auto &[v, n] : names)
        if (v == value)
            return n;
    return names.first().second;
}

template <typename E>
void readName(const QList<QPair<E, QString>> &names, const QString &text, E &value)
{
    for (const auto &[v, n] : names) {
        if (n.compare(text, Qt::CaseInsensitive) == 0) {
            value = v;
            return;
        }
    }
}

} // namespace

const QList<qint32> &PortSettings::scaleBaudRates()
{
    static const QList<qint32> rates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                     19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return rates;
}

const QList<qint32> &PortSettings::readerBaudRates()
{
    static const QList<qint32> rates{2400, 4800, 9600, 14400, 19200, 38400};
    return rates;
}

bool PortSettings::setBaudRateFrom(qint32 rate, const QList<qint32> &accepted)
{
    if (!accepted.contains(rate))
        return false;
    baudRate = rate;
    return true;
}

bool PortSettings::setDataBitsFrom(qint32 bits)
{
    if (bits < 5 || bits > 8)
        return false;
    dataBits = static_cast<DataBits>(bits);
    return true;
}

void PortSettings::setStopBitsFrom(double bits)
{
    if (bits == 1.0)
        stopBits = StopBits::One;
    else if (bits == 1.5)
        stopBits = StopBits::OneAndHalf;
    else
        stopBits = StopBits::Two;
}

bool PortSettings::saveToIni(const QString &fileName) const
{
    QSettings ini(fileName, QSettings::IniFormat);
    ini.setValue(kSection + QStringLiteral("Port"), portName);
    ini.setValue(kSection + QStringLiteral("BaudRate"), baudRate);
    ini.setValue(kSection + QStringLiteral("DataBits"), static_cast<int>(dataBits));
    ini.setValue(kSection + QStringLiteral("StopBits"), stopBitsText(stopBits));
    ini.setValue(kSection + QStringLiteral("Parity"), nameOf(parityNames(), parity));
    ini.setValue(kSection + QStringLiteral("FlowControl"), nameOf(flowNames(), flowControl));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool PortSettings::loadFromIni(const QString &fileName)
{
    if (!QFileInfo(fileName).isReadable())
        return false;
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    auto text = [&](const char *key) {
        return ini.value(kSection + QLatin1String(key)).toString().trimmed();
    };
    if (ini.contains(kSection + QStringLiteral("Port")))
        portName = text("Port");
    bool ok = false;
    const qint32 rate = text("BaudRate").toInt(&ok);
    if (ok && rate > 0)
        baudRate = rate;
    setDataBitsFrom(text("DataBits").toInt());
    const QString stop = text("StopBits");
    if (stop == QLatin1String("1"))
        stopBits = StopBits::One;
    else if (stop == QLatin1String("1.5"))
        stopBits = StopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        stopBits = StopBits::Two;
    readName(parityNames(), text("Parity"), parity);
    readName(flowNames(), text("FlowControl"), flowControl);
    return true;
}

} // namespace serial
