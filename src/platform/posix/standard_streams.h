// The three standard streams, there before anything else opens a file.
#pragma once

// Gives each of standard input, output and error that the program was started without (a
// shell's <&- or >&-) a stand-in, so that no file or pipe the program opens takes its number
// and is read or written as if it were that stream: input reads as ended (/dev/null), and
// output fails as on a full disk (/dev/full), so the program ends as its documented status
// says when its output cannot be written.
void open_closed_standard_streams();

// True when standard error goes to the very place standard output goes: one terminal, or one
// pipe or file (2>&1). Lines written to both then arrive in the order they were written.
bool errors_go_with_output();
