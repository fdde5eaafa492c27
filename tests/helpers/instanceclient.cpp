// Talks to the single-instance socket of a running center the way a peer
// might: instance-client SOCKET (--message TEXT | --bytes N | --silent MS)
// --silent waits up to MS for the center to drop the connection. Prints "ack" when the center acknowledged, "no-ack" otherwise.
#include <QCoreApplication>
#include <QDataStream>
#include <QLocalSocket>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: instance-client SOCKET (--message TEXT | --bytes N | --silent MS)\n";
        return 64;
    }
    QLocalSocket socket;
    socket.connectToServer(args.at(1));
    if (!socket.waitForConnected(3000)) {
        QTextStream(stdout) << "no-connect" << Qt::endl;
        return 1;
    }
    const QString mode = args.at(2);
    const QString value = args.value(3);
    if (mode == QLatin1String("--message")) {
        const QByteArray payload = value.toUtf8();
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
        socket.write(frame + payload);
    } else if (mode == QLatin1String("--bytes")) {
        // Raw bytes without a sensible frame, as a misbehaving peer would send.
        socket.write(QByteArray(value.toInt(), '\xff'));
    } else if (mode == QLatin1String("--silent")) {
        const bool dropped = socket.waitForDisconnected(value.toInt());
        QTextStream(stdout) << (dropped ? "dropped" : "still-connected") << Qt::endl;
        return 0;
    }
    socket.waitForBytesWritten(3000);
    const bool ack = socket.waitForReadyRead(3000) && socket.read(1) == QByteArray(1, '\x06');
    QTextStream(stdout) << (ack ? "ack" : "no-ack") << Qt::endl;
    return 0;
}
