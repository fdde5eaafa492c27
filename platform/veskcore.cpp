#include "veskcore.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

namespace {
const char descriptionProperty[] = "veskApplicationDescription";
const char helpPageRelativePath[] = "vesk-notifications/help/index.html";
} // namespace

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

QString veskHelpPagePath()
{
    const QString installed = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(helpPageRelativePath));
    if (!installed.isEmpty()) {
        return installed;
    }
    // Not installed: a program run from its build tree shows the page of its source tree.
    const QFileInfo sourcePage(QStringLiteral(VESK_HELP_SOURCE_DIR "/index.html"));
    return sourcePage.exists() ? sourcePage.absoluteFilePath() : QString();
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
