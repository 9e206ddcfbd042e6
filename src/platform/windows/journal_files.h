// The Windows program's journals as its --replay reads them: a journal file named (a path in
// CP932, as a save's name is), or the newest of %LOCALAPPDATA%\marutebo\journals\.
#pragma once

#include <string>

// The journal's bytes, whole; false, with why (plain English), when there is none to read or
// it is larger than a journal may be.
bool read_journal_to_watch(const std::string& file, std::string& text, std::string& problem);
