/* Stands in for systemd-logind's answer to "who owns this process's session"
 * on machines without logind (test and demo sessions). Preloaded into the
 * program; VESK_TEST_SESSION_OWNER selects the answer:
 *   unset or "euid"  the effective user owns the session
 *   a number >= 0    that user owns the session
 *   a number < 0     the call fails with that (negated) error number
 */
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

int sd_pid_get_owner_uid(pid_t pid, uid_t *uid)
{
    (void)pid;
    const char *answer = getenv("VESK_TEST_SESSION_OWNER");
    if (!answer || !*answer || strcmp(answer, "euid") == 0) {
        *uid = geteuid();
        return 0;
    }
    long value = strtol(answer, NULL, 10);
    if (value < 0) {
        return (int)value;
    }
    *uid = (uid_t)value;
    return 0;
}
