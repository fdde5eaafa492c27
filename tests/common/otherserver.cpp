/*
 * Runs the fake-notification-owner helper with a term file and an optional flag, and treats
 * "ready" at the start of its first output as success. wasAskedToLeave looks for "term" in that
 * file, and kill and the destructor end the process.
 */
#include "otherserver.h"

#include <QFile>

OtherServer::~OtherServer()
{
    kill();
}

bool OtherServer::start(const QString &termFile, bool ignoreTerm)
{
    m_termFile = termFile;
    QStringList arguments {QStringLiteral("--term-file"), termFile};
    if (ignoreTerm) {
        arguments << QStringLiteral("--ignore-term");
    }
    m_process.start(QStringLiteral(VESK_TEST_HELPERS_DIR "/fake-notification-owner"), arguments);
    // False when nothing is read within 10 seconds or the first output does not begin with
    // "ready".
    return m_process.waitForReadyRead(10000) && m_process.readAll().startsWith("ready");
}

bool OtherServer::wasAskedToLeave() const
{
    QFile file(m_termFile);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("term");
}

void OtherServer::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // The wait makes sure the process has ended before the object is destroyed or started
        // again.
        m_process.waitForFinished();
    }
}

QProcess &OtherServer::process()
{
    return m_process;
}
