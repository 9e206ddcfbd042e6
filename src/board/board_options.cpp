/*
 * Turns the board's command line into board_options and chooses the SQLite file to use by default.
 * Arguments are taken in pairs, an option and its value, over the defaults the struct starts with.
 * A failure comes back as false with a sentence in problem; options may be partly changed by then,
 * so a caller must not go on with them. The default database is worked out separately, from the
 * environment, and its folder is made on the way.
 */
#include "board/board_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "journal/journal_format.h"

namespace {

// HOST:PORT, the host of an IPv6 address in brackets ([::1]:8040).
bool read_listen(std::string_view text, board_options& options) {
    // The last colon parts host from port, so the colons inside an IPv6 address stay with the
    // host: [::1]:8040 gives ::1 and 8040.
    const std::size_t colon = text.rfind(':');
    if (colon == text.npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    options.host = host;
    return read_number(text.substr(colon + 1), options.port) && options.port >= 0 && options.port <= 65535;
}

// An origin as browsers send it: scheme, host and port, no path.
bool is_origin(std::string_view text) {
    const bool scheme = text.starts_with("http://") || text.starts_with("https://");
    // Without "://" the npos wraps round to 2 here, but scheme is then false and settles the
    // result. A trailing slash is refused too, because add_board_headers compares origins exactly.
    const std::size_t host = text.find("://") + 3;
    return scheme && text.size() > host && text.find('/', host) == text.npos;
}

// Makes each parent in turn, since mkdir makes one level only: /a/b tries /a, then /a/b. The
// search starts at 1 to pass over a leading slash, and EEXIST counts as made.
bool make_folder(const std::string& path, std::string& problem) {
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == path.npos) return true;
    }
}

}  // namespace

bool read_board_options(int argc, char** argv, board_options& options, std::string& problem) {
    for (int at = 1; at < argc; ++at) {
        const std::string_view option = argv[at];
        if (at + 1 == argc) {
            problem = std::string(option) + ": an option and its value, each a word";
            return false;
        }
        const std::string_view value = argv[++at];
        bool read = true;
        if (option == "--listen") {
            read = read_listen(value, options);
        } else if (option == "--database") {
            options.database = value;
        } else if (option == "--allow-origin") {
            read = is_origin(value);
            options.allowed_origins.emplace_back(value);
        } else if (option == "--submissions-per-minute") {
            read = read_number(value, options.submissions_per_minute) && options.submissions_per_minute > 0;
        } else {
            problem = std::string(option) + ": no such option";
            return false;
        }
        if (!read) {
            problem = std::string(option) + ": " + std::string(value) + " is not one";
            return false;
        }
    }
    return true;
}

bool default_database(std::string& url, std::string& problem) {
    std::string folder;
    // A variable that is unset, empty or not an absolute path is passed over for the next one.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state != nullptr && *state == '/') {
        folder = state;
        folder = folder.substr(0, folder.find(':'));  // the first of several folders
    } else if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/') {
        folder = std::string(xdg) + "/marutebo";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        folder = std::string(home) + "/.local/state/marutebo";
    } else {
        problem = "no folder for the database: HOME is not set; give --database";
        return false;
    }
    if (!make_folder(folder, problem)) return false;
    url = "sqlite:" + folder + "/board.sqlite";
    return true;
}
