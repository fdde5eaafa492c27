#pragma once

#include <QObject>

class VeskThemeWatcherPrivate;

// Watches the desktop theme files (VeskUtils::themePaths()) and reports every
// change, also when a file is replaced by a new file of the same name, in one
// step or two (removed, then created), and when a missing file is created.
class VeskThemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit VeskThemeWatcher(QObject *parent = nullptr);
    ~VeskThemeWatcher() override;

Q_SIGNALS:
    void currentThemeChanged();

private Q_SLOTS:
    void onFileChanged(const QString &path);
    void onDirectoryChanged(const QString &path);

private:
    void init();

    VeskThemeWatcherPrivate *const d;
};
