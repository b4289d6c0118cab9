#pragma once

#include "platform/config/Settings.h"

#include <QString>

// Installation settings for one test: starts from the settings in force,
// takes the values set, and puts the previous settings back when it goes.
class ScopedSettings {
public:
    ScopedSettings() : m_before(config::settings()), m_current(m_before) {}
    ~ScopedSettings() { config::setSettings(m_before); }
    ScopedSettings(const ScopedSettings &) = delete;
    ScopedSettings &operator=(const ScopedSettings &) = delete;

    void set(const QString &key, const QString &value)
    {
        m_current.set(key, value);
        config::setSettings(m_current);
    }

private:
    config::Settings m_before;
    config::Settings m_current;
};
