#include "vesknotificationscounter.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // A system service has no display: a core application, not a graphical
    // one, so that it starts where no X server is reachable.
    QCoreApplication app(argc, argv);
    VeskNotificationsCounter counter;
    return app.exec();
}
