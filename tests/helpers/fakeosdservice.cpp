// Stands in for the desktop's on-screen display: owns "org.kde.osdService"
// on the session bus and prints each showText call to standard output as
// "showText<TAB>icon<TAB>text". Prints "ready" once it owns the name; SIGTERM
// ends it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QTextStream>

class OsdService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.osdService")

public Q_SLOTS:
    void showText(const QString &icon, const QString &text) { QTextStream(stdout) << "showText\t" << icon << '\t' << text << Qt::endl; }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    OsdService service;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/kde/osdService"), &service, QDBusConnection::ExportAllSlots)) {
        QTextStream(stderr) << "could not register the object\n";
        return 2;
    }
    if (!bus.registerService(QStringLiteral("org.kde.osdService"))) {
        QTextStream(stderr) << "could not own the name\n";
        return 2;
    }
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fakeosdservice.moc"
