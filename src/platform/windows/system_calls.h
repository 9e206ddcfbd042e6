// The Win32 calls that a save and a load make, called through here. In the build of the
// Windows save tests (MARUTEBO_SYSTEM_CALL_HOOK defined) a test may set a hook that each call
// asks first: the hook makes the call fail with an error of its choosing, or does what it
// likes before it (a Ctrl-C arriving, the process ending), so that every step of a save or a
// load can be disturbed at a point the test chooses. Every other build calls the system
// directly.
#pragma once

#include <windows.h>

namespace system_calls {

enum class call { create_file, get_file_type, get_file_information, get_file_size, read_file,
                  write_file, flush_file_buffers, close_handle, set_file_attributes, move_file,
                  delete_file };

#ifdef MARUTEBO_SYSTEM_CALL_HOOK
// Asked before each call, with a file's creation disposition (OPEN_EXISTING, CREATE_NEW; 0
// for the other calls), so that a test knows a call by what it asks for: 0 lets it be made;
// an error code fails it with that error.
using hook_type = DWORD (*)(call, DWORD disposition);
extern hook_type hook;

inline bool refused(call which, DWORD disposition = 0) {
    const DWORD error = hook == nullptr ? 0 : hook(which, disposition);
    if (error != 0) SetLastError(error);
    return error != 0;
}
#else
constexpr bool refused(call, DWORD = 0) { return false; }
#endif

inline HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                          DWORD flags) {
    return refused(call::create_file, disposition)
               ? INVALID_HANDLE_VALUE
               : ::CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
}
inline DWORD GetFileType(HANDLE file) {
    return refused(call::get_file_type) ? FILE_TYPE_UNKNOWN : ::GetFileType(file);
}
inline BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return !refused(call::get_file_information) && ::GetFileInformationByHandle(file, information);
}
inline BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    return !refused(call::get_file_size) && ::GetFileSizeEx(file, size);
}
inline BOOL ReadFile(HANDLE file, void* bytes, DWORD size, DWORD* got) {
    return !refused(call::read_file) && ::ReadFile(file, bytes, size, got, nullptr);
}
inline BOOL WriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
    return !refused(call::write_file) && ::WriteFile(file, bytes, size, written, nullptr);
}
inline BOOL FlushFileBuffers(HANDLE file) {
    return !refused(call::flush_file_buffers) && ::FlushFileBuffers(file);
}
// A handle whose close fails is closed all the same.
inline BOOL CloseHandle(HANDLE handle) {
    const bool refuse = refused(call::close_handle);
    const DWORD error = GetLastError();
    const BOOL closed = ::CloseHandle(handle);
    if (refuse) SetLastError(error);
    return !refuse && closed;
}
inline BOOL SetFileAttributesW(const wchar_t* name, DWORD attributes) {
    return !refused(call::set_file_attributes) && ::SetFileAttributesW(name, attributes);
}
inline BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
    return !refused(call::move_file) && ::MoveFileExW(from, to, flags);
}
inline BOOL DeleteFileW(const wchar_t* name) {
    return !refused(call::delete_file) && ::DeleteFileW(name);
}

}  // namespace system_calls
