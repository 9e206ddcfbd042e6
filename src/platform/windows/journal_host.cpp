// The Windows program is the game alone, as double-clicked: it keeps no journal.
#include "platform/journal_host.h"

journal_setup journal_from_host(int, char**) { return {}; }

void write_to_host_journal(std::string_view) {}
