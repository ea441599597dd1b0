#include "high_contrast.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace tovrelin {

namespace {

// GTK's own high-contrast themes; a variant after a colon (":dark") leaves the name as it is.
bool high_contrast_theme(const QString& theme)
{
    const QString name = theme.section(u':', 0, 0).trimmed();
    return name == QLatin1String("HighContrast") || name == QLatin1String("HighContrastInverse");
}

// gtk-theme-name in the [Settings] group of GTK 3's settings.ini, which GTK reads where no
// settings daemon answers; empty where there is none.
QString settings_ini_theme()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + QLatin1String("/.config");
    }
    QFile ini(config + QLatin1String("/gtk-3.0/settings.ini"));
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    bool in_settings = false;
    while (!ini.atEnd()) {
        const QString line = QString::fromUtf8(ini.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            in_settings = line == QLatin1String("[Settings]");
        } else if (in_settings &&
                   line.section(u'=', 0, 0).trimmed() == QLatin1String("gtk-theme-name")) {
            return line.section(u'=', 1).trimmed();
        }
    }
    return {};
}

} // namespace

bool high_contrast_requested()
{
    const QString forced = qEnvironmentVariable("GTK_THEME");
    return high_contrast_theme(forced.isEmpty() ? settings_ini_theme() : forced);
}

} // namespace tovrelin
