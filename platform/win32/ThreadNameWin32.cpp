// Windows: the thread's description (Windows 10 1607 and later, and Wine), looked up in
// kernel32 at run time so the import table names nothing an older system lacks. Cut to the
// length Linux keeps, so a thread has the same name on both.
#include <windows.h>

#include "platform/ThreadName.h"
#include "platform/win32/TextWin32.h"

namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <class Function>
Function kernelFunction(const char* name) {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

}  // namespace

namespace ThreadName {

bool nameThisThread(const std::string& name) {
    const auto set = kernelFunction<SetDescription>("SetThreadDescription");
    if (set == nullptr) return false;
    std::wstring wide;
    if (!Win32Text::toWide(name.substr(0, longest), wide)) return false;
    return SUCCEEDED(set(::GetCurrentThread(), wide.c_str()));
}

std::string ofThisThread() {
    const auto get = kernelFunction<GetDescription>("GetThreadDescription");
    if (get == nullptr) return {};
    PWSTR description = nullptr;
    if (FAILED(get(::GetCurrentThread(), &description)) || description == nullptr) return {};
    std::string name = Win32Text::toUtf8(std::wstring(description));
    ::LocalFree(description);
    return name;
}

}  // namespace ThreadName
