// A name looked up one part at a time from held folders. Each part is opened in the folder
// held before it without following a link (O_PATH where the system has it: a FIFO or a device
// held that way does nothing), and a link is followed only after it has been judged, by its
// owner and its folder's, with its target read from the very link that was judged.
#include "platform/posix/find_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/posix/reasons.h"

namespace {

// A folder or a name held without acting on it: opening a FIFO or a device does things, and
// a link opened this way is the link itself. Where the system cannot hold a name unopened,
// it is opened for reading without waiting, and a link is then refused (ELOOP): its owner
// could not be checked on what was opened.
#ifdef O_PATH
constexpr int name_only = O_PATH;
#else
constexpr int name_only = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif

// The kernel's own limit on links followed in one look-up.
constexpr int most_links_followed = 40;

// One part of a name still to look up, and the users who must own what it turns out to be
// (the makers of the links that led to it, when root follows them).
struct part {
    std::string name;
    std::vector<uid_t> owners_required;
};

// The parts of path, last first, so that the next one is at the back. A name that ends in a
// slash ends in ".", which names a folder. The last part takes the owners given.
void add_parts(std::vector<part>& remaining, const std::string& path,
               std::vector<uid_t> last_owners) {
    std::vector<part> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.push_back({path.substr(start, slash - start), {}});
        start = slash + 1;
    }
    if (!path.empty() && path.back() == '/') parts.push_back({".", {}});
    if (parts.empty()) parts.push_back({".", {}});
    parts.back().owners_required = std::move(last_owners);
    for (auto p = parts.rbegin(); p != parts.rend(); ++p) remaining.push_back(std::move(*p));
}

bool owned_as_required(const part& here, const struct stat& status) {
    for (uid_t owner : here.owners_required) {
        if (status.st_uid != owner) return false;
    }
    return true;
}

// Whether the link held in a folder may be followed, and by whose files it must then end.
bool judge_link(int folder, const struct stat& link, std::vector<uid_t>& owners,
                std::string& reason) {
    struct stat shared {};
    if (!folder_status(folder, shared)) return failed(reason);
    const uid_t player = ::geteuid();
    const bool sticky_and_shared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    if (sticky_and_shared && link.st_uid != player && link.st_uid != shared.st_uid) {
        return refused(reason, EACCES);
    }
    // Root may write everywhere, so a link that another user could plant must not take root
    // anywhere that user could not go: its target must be that user's own.
    if (player == 0) {
        for (uid_t maker : {link.st_uid, shared.st_uid}) {
            if (maker != 0) owners.push_back(maker);
        }
    }
    return true;
}

// Where the held link points, read from the link itself.
bool read_link(int link, std::string& target, std::string& reason) {
    char bytes[PATH_MAX];
    const ssize_t length = system_calls::readlinkat(link, "", bytes, sizeof bytes);
    if (length < 0) return failed(reason);
    if (static_cast<std::size_t>(length) == sizeof bytes) return refused(reason, ENAMETOOLONG);
    if (length == 0) return refused(reason, ENOENT);
    target.assign(bytes, static_cast<std::size_t>(length));
    return true;
}

bool open_root(descriptor& folder, std::string& reason) {
    folder = descriptor(system_calls::openat(AT_FDCWD, "/", name_only | O_DIRECTORY | O_CLOEXEC));
    return folder.fd >= 0 || failed(reason);
}

// Follows the link held in opened, found in folder: its target's parts come next, the last
// of them taking the owners that this part had and the ones the link adds.
bool follow_link(descriptor& folder, const descriptor& opened, const struct stat& status,
                 part& here, std::vector<part>& remaining, std::string& reason) {
    std::vector<uid_t> owners = here.owners_required;
    if (!judge_link(folder.fd, status, owners, reason)) return false;
    std::string target;
    if (!read_link(opened.fd, target, reason)) return false;
    if (target[0] == '/' && !open_root(folder, reason)) return false;
    add_parts(remaining, target, std::move(owners));
    return true;
}

// Steps from the held folder into the part named, which must be a folder (or a link to one,
// whose parts are then added to the walk).
bool enter_folder(descriptor& folder, part& here, std::vector<part>& remaining, int& links,
                  std::string& reason) {
    descriptor opened(system_calls::openat(folder.fd, here.name.c_str(),
                                           name_only | O_NOFOLLOW | O_CLOEXEC));
    if (opened.fd < 0) return failed(reason);
    struct stat status {};
    if (system_calls::fstat(opened.fd, &status) != 0) return failed(reason);
    if (S_ISLNK(status.st_mode)) {
        if (++links > most_links_followed) return refused(reason, ELOOP);
        return follow_link(folder, opened, status, here, remaining, reason);
    }
    if (!S_ISDIR(status.st_mode)) return refused(reason, ENOTDIR);
    if (!owned_as_required(here, status)) return refused(reason, EACCES);
    folder = std::move(opened);
    return true;
}

}  // namespace

bool folder_status(int folder, struct stat& status) {
    return folder == AT_FDCWD ? system_calls::fstatat(AT_FDCWD, ".", &status, 0) == 0
                              : system_calls::fstat(folder, &status) == 0;
}

bool find_name(const std::string& path, found_name& found, std::string& reason) {
    if (path.empty()) return refused(reason, ENOENT);
    descriptor folder(AT_FDCWD);
    if (path[0] == '/' && !open_root(folder, reason)) return false;
    std::vector<part> remaining;
    add_parts(remaining, path, {});
    int links = 0;
    bool through_link = false;
    for (;;) {
        part here = std::move(remaining.back());
        remaining.pop_back();
        const bool last = remaining.empty();
        if (last && (here.name == "." || here.name == "..")) return refused(reason, EISDIR);
        if (!last) {
            // "." is the folder held, unless a link's owners must be checked on it.
            if (here.name == "." && here.owners_required.empty()) continue;
            if (!enter_folder(folder, here, remaining, links, reason)) return false;
            continue;
        }
        descriptor opened(system_calls::openat(folder.fd, here.name.c_str(),
                                               name_only | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (opened.fd < 0) {
            if (errno != ENOENT) return failed(reason);
            // A free name: what would be made there is made in this folder.
            if (!folder_status(folder.fd, status)) return failed(reason);
        } else if (system_calls::fstat(opened.fd, &status) != 0) {
            return failed(reason);
        }
        if (opened.fd >= 0 && S_ISLNK(status.st_mode)) {
            if (++links > most_links_followed) return refused(reason, ELOOP);
            if (!follow_link(folder, opened, status, here, remaining, reason)) return false;
            through_link = true;
            continue;
        }
        if (!owned_as_required(here, status)) return refused(reason, EACCES);
        found.folder = std::move(folder);
        found.name = std::move(here.name);
        found.file = std::move(opened);
        if (found.file.fd >= 0) found.status = status;
        found.through_link = through_link;
        return true;
    }
}
