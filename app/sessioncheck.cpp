/*
 * Asks systemd-logind for the UID that owns this process's session and compares it with the
 * effective UID. On failure sd_pid_get_owner_uid returns a negative errno, which is logged by name
 * and gives false.
 */
#include "sessioncheck.h"

#include <QtGlobal>

#include <systemd/sd-login.h>

#include <cerrno>
#include <unistd.h>

bool isCurrentUserSession()
{
    uid_t owner = 0;
    const int result = sd_pid_get_owner_uid(getpid(), &owner);
    if (result >= 0) {
        return owner == geteuid();
    }
    switch (-result) {
    case ESRCH:
        qCritical("Error: ESRCH code(%d)!", ESRCH);
        break;
    case EBADF:
        qCritical("Error: EBADF code(%d)!", EBADF);
        break;
    case EINVAL:
        qCritical("Error: EINVAL code(%d)!", EINVAL);
        break;
    case ENODATA:
        qCritical("Error: ENODATA code(%d)!", ENODATA);
        break;
    case ENOMEM:
        qCritical("Error: ENOMEM code(%d)!", ENOMEM);
        break;
    default:
        // Here the raw negative result is printed.
        qCritical("Error: unknow code(%d)!", result);
        break;
    }
    return false;
}
