// The system DLLs that are not KnownDLLs reach the program through delay-import libraries
// (cmake/DelayImports.cmake): none is in the load-time import table, each comes from System32 on
// its first call, and that first call gets its arguments, floating-point ones included.
#include <gtest/gtest.h>
#include <windows.h>

#include <GL/gl.h>
#include <bcrypt.h>
#include <wtsapi32.h>

#include <SFML/Window/Context.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

// The slots the program calls the two OpenGL functions through; nothing else in the tests uses them.
extern "C" void* __imp_glClearDepth;
extern "C" void* __imp_glClearAccum;

namespace {

const char* const kDelayed[] = {"opengl32.dll", "winmm.dll", "wtsapi32.dll", "bcrypt.dll"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The DLL names of this program's load-time import table, read from its own headers.
std::vector<std::string> loadTimeImports() {
    const auto* base = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (directory.VirtualAddress == 0) return names;
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        names.push_back(lower(reinterpret_cast<const char*>(base + entry->Name)));
    }
    return names;
}

bool insideThisProgram(const void* address) {
    const auto* base = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto* at = static_cast<const unsigned char*>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

std::wstring lowerWide(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return ::towlower(c); });
    return text;
}

TEST(DelayImportWin32Test, NoDelayedDllIsImportedAtLoadTimeAndEachComesFromSystem32OnFirstUse) {
    const std::vector<std::string> imports = loadTimeImports();
    ASSERT_FALSE(imports.empty());
    for (const char* dll : kDelayed) {
        EXPECT_EQ(std::count(imports.begin(), imports.end(), dll), 0) << dll << " is imported at load time";
    }

    // A call into each of two of them, then where the loader took them from.
    unsigned char random[16] = {};
    EXPECT_TRUE(BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)));
    (void)::WTSUnRegisterSessionNotification(nullptr);
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    for (const wchar_t* dll : {L"bcrypt.dll", L"wtsapi32.dll"}) {
        const HMODULE module = ::GetModuleHandleW(dll);
        ASSERT_NE(module, nullptr) << "not loaded: " << std::string(dll, dll + wcslen(dll));
        wchar_t path[MAX_PATH] = {};
        ASSERT_GT(::GetModuleFileNameW(module, path, MAX_PATH), 0u);
        const std::wstring folder = lowerWide(std::wstring(system) + L"\\");
        EXPECT_EQ(lowerWide(path).rfind(folder, 0), 0u) << std::string(path, path + wcslen(path));
    }
}

// The first call of a delay-loaded function runs the loader between the caller and the function:
// the argument registers must come through it, the xmm ones too (glClearAccum takes four floats in
// xmm0-xmm3, glClearDepth a double in xmm0).
TEST(DelayImportWin32Test, TheFirstCallOfAFunctionKeepsItsFloatingPointArguments) {
    sf::Context context;
    ASSERT_TRUE(context.setActive(true));
    // Neither function has been called yet in this process: the call goes through the loader.
    ASSERT_TRUE(insideThisProgram(__imp_glClearAccum));
    ASSERT_TRUE(insideThisProgram(__imp_glClearDepth));

    glClearAccum(0.25f, 0.5f, 0.75f, 0.125f);
    glClearDepth(0.375);
    EXPECT_FALSE(insideThisProgram(__imp_glClearAccum)) << "the slot was not filled";

    GLfloat accum[4] = {};
    glGetFloatv(GL_ACCUM_CLEAR_VALUE, accum);
    GLdouble depth = 0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FLOAT_EQ(accum[0], 0.25f);
    EXPECT_FLOAT_EQ(accum[1], 0.5f);
    EXPECT_FLOAT_EQ(accum[2], 0.75f);
    EXPECT_FLOAT_EQ(accum[3], 0.125f);
    EXPECT_DOUBLE_EQ(depth, 0.375);
}

}  // namespace
