// In a browser the player's files live in the browser's storage (IndexedDB), which the page
// keeps: a save is one transaction that holds the whole new content or, failing, leaves the
// old content as it was, and the game learns which only once the storage has answered.
#include "platform/file_system.h"

#include <emscripten.h>

#include <string>

namespace {

constexpr int reason_capacity = 256;

// Each gives 0 when done, or -1 with the page's reason in the buffer (UTF-8, at most
// reason_capacity bytes with its terminating zero).
EM_ASYNC_JS(int, store_on_page, (const char* name, std::size_t name_size, const char* contents,
                                 std::size_t contents_size, char* reason), {
    const failure = await Module.marutebo.storeFile(
        HEAPU8.slice(name, name + name_size), HEAPU8.slice(contents, contents + contents_size));
    if (failure === "") return 0;
    stringToUTF8(failure, reason, 256);
    return -1;
});

// The file's length, or -1 with the reason.
EM_ASYNC_JS(int, fetch_from_page, (const char* name, std::size_t name_size, char* reason), {
    const fetched = await Module.marutebo.fetchFile(HEAPU8.slice(name, name + name_size));
    if (fetched.contents) return fetched.contents.length;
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

}  // namespace

bool replace_file_whole(const std::string& name, std::string_view contents, std::string& reason) {
    char page_reason[reason_capacity] = "";
    if (store_on_page(name.data(), name.size(), contents.data(), contents.size(),
                      page_reason) == 0) {
        return true;
    }
    reason = page_reason;
    return false;
}

bool read_file_blocks(const std::string& name,
                      const std::function<bool(std::string_view block)>& take,
                      std::string& reason) {
    char page_reason[reason_capacity] = "";
    const int length = fetch_from_page(name.data(), name.size(), page_reason);
    if (length < 0) {
        reason = page_reason;
        return false;
    }
    std::string contents(static_cast<std::size_t>(length), '\0');
    take_fetched_from_page(contents.data());
    take(contents);
    return true;
}

void report_file_problem(const std::string& name, std::string_view reason) {
    report_on_page(name.data(), name.size(), reason.data(), reason.size());
}
