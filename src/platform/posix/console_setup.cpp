// On POSIX systems the standard streams already carry bytes as they are, and the terminal's
// character set is the front end's business (marutebo-play): nothing to do.
#include "platform/console_setup.h"

void set_up_console() {}
