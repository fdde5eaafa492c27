#pragma once

// True when the calling process belongs to a login session owned by the
// effective user. Failures of the login manager are logged and give false.
bool isCurrentUserSession();
