// Where the delay-loaded system DLLs come from (cmake/DelayImports.cmake): System32 and nowhere
// else, whenever the first call comes, even before hardenProcess has narrowed the process's
// search order. The CRT's helper asks this hook before it loads a DLL; a DLL missing from
// System32 ends the vault, as a missing static import would have, rather than letting the helper
// look for it by the default order, which starts in the program's folder.
#include <windows.h>

#include <delayimp.h>

#include <iostream>

namespace {

FARPROC WINAPI loadFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary) return nullptr;
    const HMODULE module = ::LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        const DWORD error = ::GetLastError();
        std::cerr << "The system library " << info->szDll << " could not be loaded from the system folder (error "
                  << error << "); the vault ends" << std::endl;
        ::TerminateProcess(::GetCurrentProcess(), error);
    }
    return reinterpret_cast<FARPROC>(module);
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = loadFromSystemFolder;
}
