/*
 * Provides the program's desktop services: it keeps the version and description on the application
 * object, finds the help page and translations relative to the executable, maps directory
 * selectors to paths, and picks text colors. Help lookup tries three places in order: beside the
 * executable, then the session's data folders, then the source tree.
 */
#include "veskcore.h"

#include <KLocalizedString>

#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace {
const char descriptionProperty[] = "veskApplicationDescription";
const char helpPageRelativePath[] = "vesk-notifications/help/index.html";
} // namespace

// The version is set on the application class, but the description is kept as a property of the
// application object, so called before that object exists the description is dropped and
// veskApplicationDescription() returns an empty string.
void veskInit(const char *version, const char *description)
{
    QCoreApplication::setApplicationVersion(QString::fromLocal8Bit(version));
    if (auto *app = QCoreApplication::instance()) {
        app->setProperty(descriptionProperty, QString::fromLocal8Bit(description));
    }
}

QString veskApplicationDescription()
{
    const auto *app = QCoreApplication::instance();
    return app ? app->property(descriptionProperty).toString() : QString();
}

namespace {
// A folder of the program's own installation, given relative to the data folder.
QString installedDataPath(const QString &relativePath)
{
    // cleanPath collapses the ".." and doubled separators that joining the executable's folder,
    // the relative data folder and the given path produces.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" VESK_BIN_TO_DATA_DIR "/") + relativePath);
}

QString untranslatedHelpPagePath()
{
    // The page installed with this program, then one in the session's data folders.
    const QString beside = installedDataPath(QString::fromLatin1(helpPageRelativePath));
    if (QFileInfo(beside).isFile()) {
        return beside;
    }
    const QString installed = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(helpPageRelativePath));
    if (!installed.isEmpty()) {
        return installed;
    }
    // Not installed: a program run from its build tree shows the page of its source tree.
    const QFileInfo sourcePage(QStringLiteral(VESK_HELP_SOURCE_DIR "/index.html"));
    return sourcePage.exists() ? sourcePage.absoluteFilePath() : QString();
}
} // namespace

QString veskHelpPagePath()
{
    const QString page = untranslatedHelpPagePath();
    // Translations lie beside the page as l10n/<language>/index.html.
    return page.isEmpty() ? page : KLocalizedString::localizedFilePath(page);
}

void veskUseInstalledTranslations(const QByteArray &domain)
{
    const QString localeDir = installedDataPath(QStringLiteral("locale"));
    if (QFileInfo(localeDir).isDir()) {
        KLocalizedString::addDomainLocaleDir(domain, localeDir);
    }
}

bool veskHelpShow(const QString &topic)
{
    const QString page = veskHelpPagePath();
    if (page.isEmpty()) {
        qWarning("Help page is not installed!");
        return false;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (!topic.isEmpty()) {
        url.setFragment(topic);
    }
    return QDesktopServices::openUrl(url);
}

QString GetVeskDir(int selector)
{
    switch (selector) {
    case 2:
        return QDir::homePath() + QStringLiteral("/.vesk");
    case 3:
        return QDir::homePath() + QStringLiteral("/.vesk/theme");
    case 27: {
        // An empty variable counts as unset and falls back to the fixed system folder.
        QString wmDir = qEnvironmentVariable("VESK_WM_DIR");
        if (wmDir.isEmpty()) {
            wmDir = QStringLiteral("/usr/share/vesk-wm");
        }
        return wmDir + QStringLiteral("/decor");
    }
    default:
        return QString();
    }
}

QString veskGetPath(int selector)
{
    return GetVeskDir(selector);
}

QString veskSessionConfigSuffix(int session)
{
    // Every session gets the same empty suffix, so all sessions share one configuration file.
    Q_UNUSED(session)
    return QString();
}

namespace {
double linearChannel(double value)
{
    // Undoes the sRGB gamma of one channel in 0..1: for 0.5, ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
} // namespace

QString textColorFor(const QString &background)
{
    const QColor color(background);
    if (!color.isValid()) {
        // An unparseable background is treated as dark, so the text is white.
        return QStringLiteral("#FFFFFF");
    }
    // For "#808080" each channel is 0.502, giving about 0.216 after linearChannel; the weights sum
    // to 1, so the luminance is 0.216, above 0.179, and the text is black.
    const double luminance = 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) + 0.0722 * linearChannel(color.blueF());
    // Black text contrasts better than white above this luminance (the two
    // contrast ratios (L + 0.05) / 0.05 and 1.05 / (L + 0.05) are equal there).
    return luminance > 0.179 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
}
