#pragma once

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

// A private set of XDG folders for tests of the notification sources: two
// data folders (searched in this order), a data home, a configuration home
// and a cache (where the application database is built). Must be set up
// before the application object exists.
class SourcesFixture
{
public:
    SourcesFixture()
    {
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data-home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (path(QStringLiteral("data-a")) + QLatin1Char(':') + path(QStringLiteral("data-b"))).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        for (const char *folder : {"data-home", "data-a", "data-b", "config", "cache"}) {
            QDir().mkpath(path(QLatin1String(folder)));
        }
    }

    // `relative` under the fixture's root, e.g. "data-a/knotifications5/x.notifyrc".
    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    bool write(const QString &relative, const QByteArray &contents) const
    {
        const QString fileName = path(relative);
        QDir().mkpath(QFileInfo(fileName).path());
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    }

    // A desktop file of an application that declares notifications (or not).
    bool writeApplication(const QString &dataFolder, const QString &desktopEntry, const QString &name, bool usesNotifications, bool noDisplay = false) const
    {
        QByteArray contents = "[Desktop Entry]\nType=Application\nExec=" + desktopEntry.toUtf8() + "\nName=" + name.toUtf8() + "\n";
        if (usesNotifications) {
            contents += "X-GNOME-UsesNotifications=true\n";
        }
        if (noDisplay) {
            contents += "NoDisplay=true\n";
        }
        return write(dataFolder + QStringLiteral("/applications/") + desktopEntry + QStringLiteral(".desktop"), contents);
    }

    // The standard set of sources, listed as
    //   Applications(Alpha Player,Delta,Gamma,Other Applications),
    //   System Services(Acme(Backup,Restore),Comment Only,Tools(Zeta))
    // It holds a shadowed notifyrc file (same name in a later folder), a
    // second file with an already seen desktop entry, a user override of a
    // name, applications that declare notifications (one hidden), and
    // applications named only in the stored notification settings.
    bool writeStandardSources() const
    {
        const bool ok = write(QStringLiteral("data-a/knotifications5/alpha.notifyrc"),
                              "[Global]\nName=Alpha\nDesktopEntry=org.alpha\nIconName=alpha\n"
                              "[Event/second]\nName=Beta\nAction=Popup\n"
                              "[Event/first]\nName=Able\nComment=The first one\nAction=Popup|Sound\n"
                              "[Event/nested/not]\nName=Nested\n"
                              "[Other]\nName=Not an event\n") &&
            write(QStringLiteral("config/alpha.notifyrc"), "[Global]\nName=Alpha Player\n") &&
            write(QStringLiteral("data-b/knotifications5/alpha.notifyrc"), "[Global]\nName=Shadowed\nDesktopEntry=org.shadowed\n") &&
            write(QStringLiteral("data-a/knotifications5/zz-alpha-again.notifyrc"), "[Global]\nName=Alpha Again\nDesktopEntry=org.alpha\n") &&
            write(QStringLiteral("data-b/knotifications5/acme-backup.notifyrc"), "[Global]\nName=Acme: Backup\n[Event/done]\nName=Done\n") &&
            write(QStringLiteral("data-b/knotifications5/acme-restore.notifyrc"), "[Global]\nName=Acme: Restore\n") &&
            write(QStringLiteral("data-b/knotifications5/zeta.notifyrc"), "[Global]\nName=Zeta Service\nGroupName=Tools\nChildrenName=Zeta\n") &&
            write(QStringLiteral("data-b/knotifications5/commented.notifyrc"), "[Global]\nComment=Comment Only\n") &&
            writeApplication(QStringLiteral("data-a"), QStringLiteral("org.alpha"), QStringLiteral("Alpha Desktop"), true) &&
            writeApplication(QStringLiteral("data-a"), QStringLiteral("org.gamma"), QStringLiteral("Gamma"), true) &&
            writeApplication(QStringLiteral("data-a"), QStringLiteral("org.hidden"), QStringLiteral("Hidden"), true, true) &&
            writeApplication(QStringLiteral("data-b"), QStringLiteral("org.quiet"), QStringLiteral("Quiet"), false) &&
            writeApplication(QStringLiteral("data-b"), QStringLiteral("org.delta"), QStringLiteral("Delta"), false) &&
            write(QStringLiteral("config/vivororezivu"),
                  "[Applications][org.delta]\nShowPopups=false\n"
                  "[Applications][org.missing]\nShowPopups=false\n"
                  "[Applications][org.hidden]\nShowPopups=false\n");
        return ok;
    }

    static QString standardTree()
    {
        return QStringLiteral("Applications(Alpha Player,Delta,Gamma,Other Applications),System Services(Acme(Backup,Restore),Comment Only,Tools(Zeta))");
    }

private:
    QTemporaryDir m_root;
};

// The display texts of a tree model in a compact notation: siblings
// separated by ",", children in parentheses after their parent, e.g.
// "Applications(A,Vendor(B)),System Services()".
inline QString treeString(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString text = index.data(Qt::DisplayRole).toString();
        if (model.rowCount(index) > 0 || !parent.isValid()) {
            text += QLatin1Char('(') + treeString(model, index) + QLatin1Char(')');
        }
        rows.append(text);
    }
    return rows.join(QLatin1Char(','));
}
