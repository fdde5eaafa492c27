#pragma once

#include <testfiles.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A temporary home with the desktop's theme directory, and a temporary window
// manager directory for decoration themes. The environment points at them for
// the lifetime of the fixture.
class ThemeFixture
{
public:
    ThemeFixture()
    {
        qunsetenv("SUDO_USER");
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("VESK_WM_DIR", QFile::encodeName(m_wm.path()));
        QDir().mkpath(themeDir());
    }
    ~ThemeFixture()
    {
        qputenv("HOME", m_oldHome);
        qunsetenv("VESK_WM_DIR");
    }

    QString home() const { return m_home.path(); }
    QString themeDir() const { return m_home.path() + QStringLiteral("/.vesk/theme"); }
    QString themeFile() const { return themeDir() + QStringLiteral("/current.themerc"); }
    QString paletteFile() const { return m_home.path() + QStringLiteral("/.vesk/paletterc"); }
    QString lockerMasterFile() const { return m_wm.path() + QStringLiteral("/theme.master/themerc"); }
    QString decorationPicture(const QString &decorTheme) const
    {
        return m_wm.path() + QStringLiteral("/decor/") + decorTheme + QStringLiteral("/taskbar/taskbarbg.xpm");
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_wm;
    QByteArray m_oldHome;
};
