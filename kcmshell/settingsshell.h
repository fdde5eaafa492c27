#pragma once

#include <KPluginMetaData>

#include <QDialog>
#include <QScopedPointer>
#include <QStringList>

class KCModule;
class QDialogButtonBox;

namespace SettingsShell {
// The namespaces of the plug-in path where settings modules are looked for,
// the same that KDE's own settings shell reads.
QStringList moduleNamespaces();
// The module plug-in whose id is `name`; invalid metadata when there is none.
KPluginMetaData findModule(const QString &name);

class ShellDialogPrivate;

// A settings module in a dialog with Help, Defaults, Apply, OK and Cancel.
// Apply and OK save the module; Apply is enabled while the module has
// unsaved changes; Cancel closes without saving.
class ShellDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShellDialog(QWidget *parent = nullptr);
    ~ShellDialog() override;

    // Loads the module of `metaData` with `args`; false (and errorText()) when
    // the plug-in cannot be loaded or is not a settings module.
    bool loadModule(const KPluginMetaData &metaData, const QStringList &args);
    QString errorText() const;
    KCModule *module() const;
    QDialogButtonBox *buttonBox() const;

    void accept() override;

private:
    const QScopedPointer<ShellDialogPrivate> d;
};
} // namespace SettingsShell
