/*
 * Reads the resources of a built larkvane.exe from the file, without starting the program. The
 * version test copies the version block into a buffer and queries that, while the icon and
 * manifest tests map the file and look resources up by type and id. Pointers from LockResource
 * lead into that mapping, so they are good only until FreeLibrary.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

// What Explorer and the loader read from the packed larkvane.exe: its version information, its
// icon and its manifest.
namespace {

// Without LARKVANE_SOURCE_DIR the program is looked for in the working folder.
std::wstring programPath() {
    const char* dir = std::getenv("LARKVANE_SOURCE_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "\\larkvane.exe";
    return std::wstring(path.begin(), path.end());
}

// A string that isn't there comes back empty, so callers can simply compare. The strings are
// looked up in one table only, language 0409 (US English) with code page 04B0 (Unicode); under
// another language they would count as missing.
std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return L"";
    // The length counts the closing null: "1.2" is reported as 4 and gives 3 characters. A length
    // of 0 has to be turned away before this, since 0 - 1 would wrap round.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResourcesWin32Test, VersionInformationNamesTheProduct) {
    const std::wstring path = programPath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information in larkvane.exe";
    // VerQueryValueW returns pointers into this buffer, so it must outlive them, the fixed block
    // below included.
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    EXPECT_EQ(versionString(info, L"ProductName"), L"Larkvane");
    EXPECT_NE(versionString(info, L"FileDescription"), L"");
    const std::wstring version = versionString(info, L"ProductVersion");
    // Two missing strings would be equal here too; the comparison with the numeric version, whose
    // text is never empty, catches that.
    EXPECT_EQ(versionString(info, L"FileVersion"), version);

    // The numeric version agrees with the text: "major.minor".
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor: 0x00010002 reads "1.2".
    EXPECT_EQ(version, std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                           std::to_wstring(LOWORD(fixed->dwProductVersionMS)));
}

TEST(ProgramResourcesWin32Test, IconComesInEverySizeExplorerDraws) {
    // Mapped as data, so none of the program's code runs in the test process.
    const HMODULE program =
        ::LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    // RT_GROUP_ICON is a narrow pointer unless UNICODE is defined; MAKEINTRESOURCEW suits
    // FindResourceW either way.
    const HRSRC group = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr) << "no icon group";
    auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(program, group)));
    ASSERT_NE(directory, nullptr);
    for (const int size : {16, 24, 32, 48, 64}) {
        SCOPED_TRACE(size);
        // The system's own choice of image for the size: exact when the group has it.
        const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0);
        const HRSRC image = ::FindResourceW(program, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_NE(image, nullptr);
        const HICON icon = ::CreateIconFromResourceEx(static_cast<BYTE*>(::LockResource(::LoadResource(program, image))),
                                                      ::SizeofResource(program, image), TRUE, 0x00030000, size, size,
                                                      LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO parts{};
        // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted apart from
        // the icon.
        ASSERT_TRUE(::GetIconInfo(icon, &parts));
        BITMAP bitmap{};
        ::GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        ::DeleteObject(parts.hbmColor);
        ::DeleteObject(parts.hbmMask);
        ::DestroyIcon(icon);
    }
    ::FreeLibrary(program);
}

// The manifest is where the loader looks for it, and says what the program needs.
TEST(ProgramResourcesWin32Test, ManifestAsksForLongPathsSharpScalingAndTheUsersRights) {
    const HMODULE program =
        ::LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    // Id 1 is the one Windows reads when it starts an executable.
    ASSERT_NE(found, nullptr) << "no manifest";
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
    ASSERT_NE(bytes, nullptr);
    // The resource has no closing null, so its size must be passed. The copy is made before
    // FreeLibrary takes the bytes away.
    const std::string manifest(bytes, ::SizeofResource(program, found));
    ::FreeLibrary(program);
    // These are matched as exact text: other spacing or attribute order in the manifest fails here
    // even if it means the same. PerMonitorV2 is left without its closing tag, so fallback values
    // may follow it.
    for (const char* part : {
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

}  // namespace
