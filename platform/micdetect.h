#pragma once

// Mandatory integrity control of the running process.
class MICDetect
{
public:
    // Whether the process runs at the highest mandatory integrity level. A
    // desktop without mandatory integrity control has no such levels, so the
    // answer is always false there.
    static bool isCurrentProcessHasMaxMIC();
};
