/*
 * Checks the Russian translations compiled by this build. initTestCase points both text domains at
 * the build's locale folder and selects Russian before any widget is made. The tests then compare
 * the tray menu entries, tooltip, title and clear button of the main window, the tab titles of the
 * settings module, and the help page path. They also check the plural form picked for several
 * numbers in each domain.
 */
#include "kcmnotifications.h"
#include "mainwindow.h"
#include "programrunner.h"

#include <veskcore.h>

#include <KLocalizedString>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

// The center and the settings module in Russian, from the catalogs this build
// compiled: the tray menu, the center's texts, the module's pages, the help
// page, and the plural forms of both domains.
class RussianTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Both domains are registered because the center and the settings module each look up
        // their texts in their own catalog.
        for (const QByteArray &domain : {QByteArrayLiteral("vesk_notifications"), QByteArrayLiteral("vesk_kcm_notifications")}) {
            KLocalizedString::addDomainLocaleDir(domain, QStringLiteral(VESK_BUILD_LOCALE_DIR));
        }
        // The language is set here, before any window or module is made, so every text the tests
        // read is looked up in Russian.
        KLocalizedString::setLanguages({QStringLiteral("ru")});
    }

    void centerTexts()
    {
        MainWindow window(nullptr, Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        // The test waits up to 5000 ms for the notification service name to appear on the bus
        // before reading the menu.
        QVERIFY(waitForBusName(QStringLiteral("org.freedesktop.Notifications"), 5000));
        QStringList entries;
        for (const QAction *action : window.trayMenu()->actions()) {
            // Separators carry no text, so they are left out of the compared list.
            if (!action->isSeparator()) {
                entries << action->text();
            }
        }
        // The ampersands mark keyboard accelerators and must survive translation, as must the
        // trailing ellipsis.
        QCOMPARE(entries, QStringList({QStringLiteral("&Включить режим «Не беспокоить»..."), QStringLiteral("&Настройки"), QStringLiteral("&О программе")}));
        QCOMPARE(window.trayIcon()->toolTip(), QStringLiteral("Центр уведомлений"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Центр уведомлений Vesk"));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("pushButtonClear"))->text(), QStringLiteral("Очистить всё"));
    }

    void settingsPages()
    {
        KCMNotifications module(nullptr, {});
        const QTabWidget *tabs = module.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QStringList titles;
        for (int index = 0; index < tabs->count(); ++index) {
            titles << tabs->tabText(index);
        }
        // The titles are compared in tab order, so a page that is moved or renamed fails the test.
        QCOMPARE(titles, QStringList({QStringLiteral("Всплывающие уведомления"), QStringLiteral("Общие"), QStringLiteral("Параметры приложений")}));
    }

    // The help page in the user's language, beside the English one.
    void helpPage()
    {
        // The path must lead into the ru folder rather than to the English page, and the next
        // check requires that the file exists there.
        QVERIFY2(veskHelpPagePath().endsWith(QStringLiteral("/help/l10n/ru/index.html")), qPrintable(veskHelpPagePath()));
        QVERIFY(QFileInfo(veskHelpPagePath()).isFile());
    }

    void pluralForms_data()
    {
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<QString>("singular");
        QTest::addColumn<QString>("plural");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        const QByteArray center("vesk_notifications");
        const QString daysAgo = QStringLiteral("%1 Days Ago");
        // In Russian, numbers ending in 1 but not 11 take one form (21 день), and numbers ending
        // in 2 to 4 but not 12 to 14 take a second (2 and 24 дня). The rest take a third (5 and 11
        // дней), so these rows cover each form and the teen exception.
        QTest::newRow("2 days") << center << QStringLiteral("Day Ago") << daysAgo << 2 << QStringLiteral("2 дня назад");
        QTest::newRow("5 days") << center << QStringLiteral("Day Ago") << daysAgo << 5 << QStringLiteral("5 дней назад");
        QTest::newRow("11 days") << center << QStringLiteral("Day Ago") << daysAgo << 11 << QStringLiteral("11 дней назад");
        QTest::newRow("21 days") << center << QStringLiteral("Day Ago") << daysAgo << 21 << QStringLiteral("21 день назад");
        QTest::newRow("24 days") << center << QStringLiteral("Day Ago") << daysAgo << 24 << QStringLiteral("24 дня назад");
        const QByteArray module("vesk_kcm_notifications");
        // The seconds strings come from the module's own domain, and 1, 3 and 12 cover its three
        // forms: секунду, секунды and секунд.
        QTest::newRow("1 second") << module << QStringLiteral("%1 second") << QStringLiteral("%1 seconds") << 1 << QStringLiteral("1 секунду");
        QTest::newRow("3 seconds") << module << QStringLiteral("%1 second") << QStringLiteral("%1 seconds") << 3 << QStringLiteral("3 секунды");
        QTest::newRow("12 seconds") << module << QStringLiteral("%1 second") << QStringLiteral("%1 seconds") << 12 << QStringLiteral("12 секунд");
    }
    void pluralForms()
    {
        QFETCH(QByteArray, domain);
        QFETCH(QString, singular);
        QFETCH(QString, plural);
        QFETCH(int, number);
        QFETCH(QString, expected);
        // ki18ndp looks the pair up in the given domain, and subs fills %1 with the number, which
        // also selects the plural form.
        QCOMPARE(ki18ndp(domain.constData(), singular.toUtf8().constData(), plural.toUtf8().constData()).subs(number).toString(), expected);
    }
};

QTEST_MAIN(RussianTest)
#include "tst_russian.moc"
