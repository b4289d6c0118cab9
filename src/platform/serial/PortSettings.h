#pragma once

#include <QList>
#include <QString>

namespace serial {

enum class DataBits { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class StopBits { One, OneAndHalf, Two };
enum class Parity { None, Even, Odd, Mark, Space };
enum class FlowControl { None, Hardware, Software };

// The basic settings of a serial port: its name as configured (a Windows-style
// COMn or a device path, see DeviceTable) and its line settings. A new port
// starts at 9600 baud, eight data bits, one stop bit, no parity and no flow
// control.
//
// The setters that take numbers from the plant's parameter rows follow the
// port library's rule: a value the port does not know leaves the setting as
// it was.
struct PortSettings {
    QString portName;
    qint32 baudRate = 9600;
    DataBits dataBits = DataBits::Eight;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flowControl = FlowControl::None;

    // Rates a scale may be set to, and the shorter list of a bar-code reader.
    static const QList<qint32> &scaleBaudRates();
    static const QList<qint32> &readerBaudRates();

    // Sets the rate when it is one of accepted; false (unchanged) otherwise.
    bool setBaudRateFrom(qint32 rate, const QList<qint32> &accepted);
    // 5 to 8; false (unchanged) otherwise.
    bool setDataBitsFrom(qint32 bits);
    // Exactly 1 and exactly 1.5 are themselves; any other value means two.
    void setStopBitsFrom(double bits);

    // Stores into and loads from an INI file, section [ComPort]. Loading keeps
    // the current value of every key that is missing or unreadable; both
    // return false when the file cannot be written or read.
    bool saveToIni(const QString &fileName) const;
    bool loadFromIni(const QString &fileName);

    friend bool operator==(const PortSettings &, const PortSettings &) = default;
};

} // namespace serial
