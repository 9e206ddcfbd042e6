#include "program/host_answers.h"

// The host read the options; its arguments to the program ask for a journal, which the
// journal host reads.
std::optional<int> answer_host_options(int, char**) { return std::nullopt; }
