/*
 * Looks up a settings module plug-in by id across a fixed list of plug-in namespaces and hosts it
 * in a dialog. The metadata from findModule goes to loadModule, which builds a KCModule through
 * the plug-in's factory and places it above the button box the constructor made. The module's
 * changed signal sets whether Apply is enabled, and both the Apply handler and accept() read that
 * state as the sign of unsaved changes. Until loadModule succeeds, the click handler returns early
 * and accept() saves nothing.
 */
#include "settingsshell.h"

#include <KCModule>
#include <KLocalizedString>
#include <KPluginFactory>

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace SettingsShell {
QStringList moduleNamespaces()
{
    // findModule searches these in this order, so an id present in several namespaces resolves to
    // the entry in the earliest one.
    return {
        QStringLiteral("plasma/kcms/systemsettings_qwidgets"),
        QStringLiteral("plasma/kcms/systemsettings"),
        QStringLiteral("plasma/kcms"),
        QStringLiteral("kcms"),
    };
}

KPluginMetaData findModule(const QString &name)
{
    if (name.isEmpty()) {
        return KPluginMetaData();
    }
    const QStringList namespaces = moduleNamespaces();
    // The search stops at the first namespace holding a plug-in with this id; invalid metadata
    // moves on to the next namespace.
    for (const QString &space : namespaces) {
        const KPluginMetaData metaData = KPluginMetaData::findPluginById(space, name);
        if (metaData.isValid()) {
            return metaData;
        }
    }
    return KPluginMetaData();
}

class ShellDialogPrivate
{
public:
    QVBoxLayout *layout = nullptr;
    QDialogButtonBox *buttons = nullptr;
    KCModule *module = nullptr;
    QString errorText;
    bool changed = false;
};

ShellDialog::ShellDialog(QWidget *parent)
    : QDialog(parent)
    , d(new ShellDialogPrivate)
{
    d->layout = new QVBoxLayout(this);
    d->buttons = new QDialogButtonBox(
        QDialogButtonBox::Help | QDialogButtonBox::RestoreDefaults | QDialogButtonBox::Apply | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    d->layout->addWidget(d->buttons);
    // Apply starts disabled and only the module's changed(true) enables it, so an untouched module
    // has nothing to apply.
    d->buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
    connect(d->buttons, &QDialogButtonBox::accepted, this, &ShellDialog::accept);
    connect(d->buttons, &QDialogButtonBox::rejected, this, &ShellDialog::reject);
    // This also runs for OK and Cancel, which fall to the default case; they reach accept() and
    // reject() through the two connections above.
    connect(d->buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
        if (!d->module) {
            return;
        }
        switch (d->buttons->standardButton(button)) {
        case QDialogButtonBox::Apply:
            d->module->save();
            // Disabling Apply after a save also tells accept() that nothing is left to save.
            d->buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
            break;
        case QDialogButtonBox::RestoreDefaults:
            d->module->defaults();
            break;
        case QDialogButtonBox::Help:
            QWhatsThis::showText(button->mapToGlobal(button->rect().center()), d->module->quickHelp(), button);
            break;
        default:
            break;
        }
    });
}

ShellDialog::~ShellDialog() = default;

bool ShellDialog::loadModule(const KPluginMetaData &metaData, const QStringList &args)
{
    const auto result = KPluginFactory::loadFactory(metaData);
    if (!result) {
        d->errorText = result.errorText;
        return false;
    }
    QVariantList arguments;
    for (const QString &arg : args) {
        arguments << arg;
    }
    // With the dialog as parent, the dialog deletes the module; a plug-in whose object is not a
    // KCModule yields null here.
    KCModule *module = result.plugin->create<KCModule>(this, arguments);
    if (!module) {
        d->errorText = i18n("The plug-in %1 is not a settings module.", metaData.fileName());
        return false;
    }
    d->module = module;
    // Index 0 puts the module above the button box, and stretch 1 gives it the extra space when
    // the dialog grows.
    d->layout->insertWidget(0, module, 1);
    connect(module, qOverload<bool>(&KCModule::changed), this, [this](bool changed) { d->buttons->button(QDialogButtonBox::Apply)->setEnabled(changed); });
    d->buttons->button(QDialogButtonBox::Help)->setEnabled(!module->quickHelp().isEmpty());
    d->buttons->button(QDialogButtonBox::RestoreDefaults)->setEnabled(module->buttons() & KCModule::Default);
    // Loading runs after the changed connection, so a changed signal emitted while loading already
    // updates Apply.
    module->load();

    setWindowTitle(metaData.name().isEmpty() ? metaData.pluginId() : metaData.name());
    setWindowIcon(QIcon::fromTheme(metaData.iconName(), QIcon::fromTheme(QStringLiteral("preferences-system"))));
    return true;
}

QString ShellDialog::errorText() const
{
    return d->errorText;
}

KCModule *ShellDialog::module() const
{
    return d->module;
}

QDialogButtonBox *ShellDialog::buttonBox() const
{
    return d->buttons;
}

void ShellDialog::accept()
{
    // The save happens only while Apply is enabled, so pressing OK right after Apply, or with no
    // changes, does not save again.
    if (d->module && d->buttons->button(QDialogButtonBox::Apply)->isEnabled()) {
        d->module->save();
    }
    QDialog::accept();
}
} // namespace SettingsShell
