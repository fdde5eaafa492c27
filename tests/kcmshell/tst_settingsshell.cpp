#include "settingsshell.h"
#include "vesknotificationssettings.h"
#include "x11tools.h"

#include <KCModule>
#include <KCMultiDialog>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString moduleName = QStringLiteral("vesk_kcm_notifications");
const QString moduleTitle = QStringLiteral("Configure notifications");

// The tab titles of the module inside `parent`, once it has been built.
QStringList tabTitles(QWidget *parent)
{
    QStringList titles;
    if (auto *tabs = parent->findChild<QTabWidget *>(QStringLiteral("tabWidget"))) {
        for (int i = 0; i < tabs->count(); ++i) {
            titles << tabs->tabText(i).remove(QLatin1Char('&'));
        }
    }
    return titles;
}

// A shell program run on the test display; ended by its id.
struct ShellProcess
{
    QProcess process;
    explicit ShellProcess(const QString &program, const QStringList &arguments)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
    }
    ~ShellProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};
} // namespace

// The settings shells with the settings module: our vesk-kcmshell5 (found by
// name on the plug-in path, five buttons, Apply saving) and KDE's kcmshell5.
class SettingsShellTest : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> config;

private Q_SLOTS:
    void init()
    {
        config.reset(new QTemporaryDir);
        QVERIFY(config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }
    void cleanup() { config.reset(); }

    void findsModulesByName()
    {
        const KPluginMetaData found = SettingsShell::findModule(moduleName);
        QVERIFY2(found.isValid(), qgetenv("QT_PLUGIN_PATH").constData());
        QCOMPARE(found.pluginId(), moduleName);
        QCOMPARE(found.name(), moduleTitle);
        QVERIFY(!SettingsShell::findModule(QStringLiteral("no_such_module")).isValid());
        QVERIFY(!SettingsShell::findModule(QString()).isValid());
    }

    // The dialog shows the module with its five buttons; Apply follows the
    // module's unsaved changes and saves them; Defaults restores; Cancel
    // stores nothing.
    void dialogButtons()
    {
        SettingsShell::ShellDialog dialog;
        QVERIFY2(dialog.loadModule(SettingsShell::findModule(moduleName), {}), qPrintable(dialog.errorText()));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), moduleTitle);
        QVERIFY(dialog.module());
        QCOMPARE(dialog.module()->metaObject()->className(), "KCMNotifications");
        QCOMPARE(tabTitles(&dialog), (QStringList {QStringLiteral("Popup notifications"), QStringLiteral("General"), QStringLiteral("Application Settings")}));

        QDialogButtonBox *box = dialog.buttonBox();
        for (const auto which :
             {QDialogButtonBox::Help, QDialogButtonBox::RestoreDefaults, QDialogButtonBox::Apply, QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            QVERIFY(box->button(which) && box->button(which)->isVisible());
        }
        QPushButton *apply = box->button(QDialogButtonBox::Apply);
        QVERIFY(!apply->isEnabled());
        QVERIFY(box->button(QDialogButtonBox::Help)->isEnabled());

        auto *animations = dialog.findChild<QCheckBox *>(QStringLiteral("checkBoxUseAnimations"));
        const bool before = animations->isChecked();
        animations->click();
        QVERIFY(apply->isEnabled());
        apply->click();
        QVERIFY(!apply->isEnabled());
        QCOMPARE(VeskNotifications::Settings().useAnimations(), !before);

        box->button(QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(animations->isChecked(), before);
        QVERIFY(apply->isEnabled());
        box->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(VeskNotifications::Settings().useAnimations(), !before);
    }

    // OK saves what is not saved yet.
    void okSaves()
    {
        SettingsShell::ShellDialog dialog;
        QVERIFY(dialog.loadModule(SettingsShell::findModule(moduleName), {}));
        dialog.show();
        auto *animations = dialog.findChild<QCheckBox *>(QStringLiteral("checkBoxUseAnimations"));
        const bool before = animations->isChecked();
        animations->click();
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(VeskNotifications::Settings().useAnimations(), !before);
    }

    // Module arguments reach the module: a named source opens its tab.
    void argumentsReachTheModule()
    {
        SettingsShell::ShellDialog dialog;
        QVERIFY(dialog.loadModule(SettingsShell::findModule(moduleName), {QStringLiteral("--notifyrc"), QStringLiteral("powerdevil")}));
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QTRY_COMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabApplicationSettings"));
    }

    // The program: a window titled after the module for a known name; for
    // an unknown one, a message naming it and exit status 1.
    void shellProgram()
    {
        {
            ShellProcess unknown(QStringLiteral(VESK_KCMSHELL_PATH), {QStringLiteral("--silent"), QStringLiteral("no_such_module")});
            QVERIFY(unknown.process.waitForFinished(20000));
            QCOMPARE(unknown.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(unknown.process.exitCode(), 1);
            const QString error = QString::fromLocal8Bit(unknown.process.readAllStandardError());
            QVERIFY2(error.contains(QLatin1String("Could not find the settings module \"no_such_module\"")), qPrintable(error));
        }
        // Options after the module's name are the module's own.
        ShellProcess shell(QStringLiteral(VESK_KCMSHELL_PATH), {moduleName, QStringLiteral("--notifyrc"), QStringLiteral("no_such_source")});
        QVERIFY2(X11Tools::waitForViewable(moduleTitle, true, 20000), shell.process.readAllStandardError().constData());
        QCOMPARE(shell.process.state(), QProcess::Running);
    }

    // KDE's own shell: the same loader it uses (KCMultiDialog over the
    // module's metadata) builds the three tabs, and kcmshell5 itself opens the
    // module's window by name.
    void kdeShell()
    {
        KCMultiDialog dialog;
        dialog.addModule(SettingsShell::findModule(moduleName));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(tabTitles(&dialog),
                     (QStringList {QStringLiteral("Popup notifications"), QStringLiteral("General"), QStringLiteral("Application Settings")}));
        dialog.close();

        ShellProcess kcmshell(QStringLiteral("kcmshell5"), {moduleName});
        QVERIFY2(X11Tools::waitForViewable(moduleTitle + QStringLiteral(" — System Settings Module"), true, 30000),
                 kcmshell.process.readAllStandardError().constData());
    }
};

QTEST_MAIN(SettingsShellTest)
#include "tst_settingsshell.moc"
