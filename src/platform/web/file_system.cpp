// In a browser the player's files live in the browser's storage (IndexedDB), which the page
// keeps: a save is one transaction that holds the whole new content or, failing, leaves the
// old content as it was, and the game learns which only once the storage has answered.
#include "platform/file_system.h"
#include "text/text_rules.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr int reason_capacity = 256;

// A file's name in the browser's storage is the player's CP932 name as text: the page says
// when a name is no CP932 text (its text module knows), and the game words why.
constexpr int no_such_file = -2;
constexpr int name_not_cp932_text = -3;

// 0 when done, -1 with the page's reason in the buffer (UTF-8, at most reason_capacity bytes
// with its terminating zero), or name_not_cp932_text.
EM_ASYNC_JS(int, store_on_page, (const char* name, std::size_t name_size, const char* contents,
                                 std::size_t contents_size, char* reason), {
    const stored = await Module.marutebo.storeFile(
        HEAPU8.slice(name, name + name_size), HEAPU8.slice(contents, contents + contents_size));
    if (stored.unnamable) return -3;
    if (stored.reason === "") return 0;
    stringToUTF8(stored.reason, reason, 256);
    return -1;
});

// The file's length; -1 with the page's reason, no_such_file or name_not_cp932_text.
EM_ASYNC_JS(int, fetch_from_page, (const char* name, std::size_t name_size, char* reason), {
    const fetched = await Module.marutebo.fetchFile(HEAPU8.slice(name, name + name_size));
    if (fetched.contents) return fetched.contents.length;
    if (fetched.missing) return -2;
    if (fetched.unnamable) return -3;
    stringToUTF8(fetched.reason, reason, 256);
    return -1;
});

EM_JS(void, take_fetched_from_page, (char* buffer), {
    HEAPU8.set(Module.marutebo.takeFetched(), buffer);
});

EM_JS(void, report_on_page, (const char* name, std::size_t name_size, const char* reason,
                             std::size_t reason_size), {
    Module.marutebo.reportFileProblem(HEAPU8.slice(name, name + name_size),
                                      UTF8ToString(reason, reason_size));
});

// The page hands a file over whole; it is read from here. One file is open at a time.
std::string fetched;
std::size_t fetched_read = 0;

// Why the page could not take the file: the page's reason, or the game's words for its codes.
std::string page_failure(int code, const char* page_reason) {
    if (code == no_such_file) return std::strerror(ENOENT);
    if (code == name_not_cp932_text) return not_cp932_text;
    return page_reason;
}

}  // namespace

bool replace_file_whole(const std::string& name, std::string_view contents, std::string& reason) {
    // An empty name names no file.
    if (name.empty()) {
        reason = page_failure(no_such_file, "");
        return false;
    }
    char page_reason[reason_capacity] = "";
    const int stored = store_on_page(name.data(), name.size(), contents.data(), contents.size(),
                                     page_reason);
    if (stored == 0) return true;
    reason = page_failure(stored, page_reason);
    return false;
}

bool open_file_to_read(const std::string& name, file_to_read& file, std::string& reason) {
    if (name.empty()) {
        reason = page_failure(no_such_file, "");
        return false;
    }
    char page_reason[reason_capacity] = "";
    const int length = fetch_from_page(name.data(), name.size(), page_reason);
    if (length < 0) {
        reason = page_failure(length, page_reason);
        return false;
    }
    fetched.assign(static_cast<std::size_t>(length), '\0');
    if (length > 0) take_fetched_from_page(fetched.data());
    fetched_read = 0;
    file.handle = 0;
    file.size = fetched.size();
    return true;
}

std::ptrdiff_t read_file_part(file_to_read&, char* bytes, std::size_t size, std::string&) {
    const std::size_t part = std::min(size, fetched.size() - fetched_read);
    std::memcpy(bytes, fetched.data() + fetched_read, part);
    fetched_read += part;
    return static_cast<std::ptrdiff_t>(part);
}

void close_file_to_read(file_to_read& file) {
    fetched.clear();
    file.handle = -1;
}

void report_file_problem(const std::string& name, std::string_view reason) {
    report_on_page(name.data(), name.size(), reason.data(), reason.size());
}
