# Tests of the Windows build, run under Wine through CMAKE_CROSSCOMPILING_EMULATOR
# (cmake/wine-run.sh) by scripts/test-windows.sh. Each test program is one ctest entry: a Wine
# start costs far more than a test case, so the cases of a program run in one process.
# Left out, as they stand in for Linux only: the Linux layers' own unit tests (DirectoryLister,
# DriveSource, ShellLauncher, SecureRandom, WirelessService, ProcessHardening, SessionEvents:
# tests/win32 covers the Win32 layers), and tests whose fixtures are POSIX: DocumentCipher (spawns openssl with posix_spawn),
# LoginRecordStore and UnlockScreen (file-size limit, file modes), OpenDocument (FIFOs, modes),
# ImGuiSfml (mkdtemp), StatusLine (folder modes), Clipboard (spawns xclip), KeyboardLayout (the X keyboard map), the fault and e2e tests.
find_package(GTest REQUIRED)

set(win_unit_sources unit/ContentPanelsTest.cpp unit/ExportKeyTest.cpp unit/OptionsTest.cpp unit/PasswordGeneratorTest.cpp
  unit/PointerTest.cpp unit/TextBufferTest.cpp unit/TextCheckTest.cpp unit/TextModelTest.cpp
  unit/FindBarTest.cpp unit/TextLayoutTest.cpp unit/ClipboardTextTest.cpp unit/FreedMemoryTest.cpp
  unit/ThreadPriorityTest.cpp unit/WifiGuardTest.cpp unit/DiagnosticTextTest.cpp unit/ListingTest.cpp
  unit/DraftRecordTest.cpp unit/ThreadNameTest.cpp unit/WindowLayoutTest.cpp)
file(GLOB win32_sources CONFIGURE_DEPENDS win32/*Test.cpp)
set(win_frame_sources frame/AppShellTest.cpp frame/BrowserTest.cpp frame/ConfirmDialogTest.cpp
  frame/ContentPanelsTest.cpp frame/DonateTest.cpp frame/DurableWriteReportTest.cpp frame/EditorTest.cpp frame/ExportTest.cpp
  frame/FileMenuTest.cpp frame/FontsTest.cpp frame/FramePacingTest.cpp frame/GeneratorTest.cpp frame/OptionsTest.cpp
  frame/FindBarTest.cpp
  frame/PasswordAlphabetTest.cpp frame/SecretTextTest.cpp frame/SessionLockTest.cpp frame/SetupScreenTest.cpp
  frame/UnsavedChangesTest.cpp frame/WindowWaitTest.cpp frame/ScaleLayoutTest.cpp support/WritableMemoryWin32.cpp)

# Wine sees the disk on its Z: drive. The assets are those packed into the zip: the
# repository's fonts are links into /usr/share, which Windows programs can't follow.
set(win_env "LARKVANE_SOURCE_DIR=Z:${CMAKE_BINARY_DIR}/package")

foreach(kind unit win32 frame)
  if(kind STREQUAL "unit")
    set(sources ${win_unit_sources})
  elseif(kind STREQUAL "win32")
    set(sources ${win32_sources})
  else()
    set(sources ${win_frame_sources})
  endif()
  if(NOT sources)
    continue()
  endif()
  add_executable(${kind}_tests ${sources} support/TestSupport.cpp)
  target_include_directories(${kind}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${kind}_tests PRIVATE larkvane_core GTest::gtest GTest::gtest_main)
  larkvane_warnings(${kind}_tests)
  if(kind STREQUAL "frame")
    # Frame cases cost seconds each under Wine: run in shards, so each process stays well inside
    # the emulator's time limit on a loaded machine.
    set(shards 3)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME windows.frame.${shard} COMMAND frame_tests --gtest_color=no)
      set_tests_properties(windows.frame.${shard} PROPERTIES LABELS frame TIMEOUT 900 RUN_SERIAL TRUE
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        ENVIRONMENT "${win_env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME windows.${kind} COMMAND ${kind}_tests --gtest_color=no)
    set_tests_properties(windows.${kind} PROPERTIES LABELS ${kind} TIMEOUT 900
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} ENVIRONMENT "${win_env}")
  endif()
endforeach()
# The Win32 layers' tests read larkvane.exe's version information too; it is packed first.
if(TARGET win32_tests)
  target_link_libraries(win32_tests PRIVATE version)
  add_dependencies(win32_tests larkvane_zip)
  # Another program that holds a file open without sharing, for the busy-file tests.
  add_executable(hold_file win32/tools/hold_file.cpp)
  target_link_libraries(hold_file PRIVATE shell32)
  larkvane_warnings(hold_file)
  add_dependencies(win32_tests hold_file)
  target_compile_definitions(win32_tests PRIVATE LARKVANE_HOLD_FILE="Z:$<TARGET_FILE:hold_file>")
  # A process that takes a vault's channel name first and answers as a vault would.
  add_executable(squat_pipe win32/tools/squat_pipe.cpp)
  target_include_directories(squat_pipe PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(squat_pipe PRIVATE larkvane_core shell32)
  larkvane_warnings(squat_pipe)
  add_dependencies(win32_tests squat_pipe)
  target_compile_definitions(win32_tests PRIVATE LARKVANE_SQUAT_PIPE="Z:$<TARGET_FILE:squat_pipe>")
endif()

# Wine answers GetKeyboardLayoutNameW from its locale, not from the X keyboard map (00000409 even
# after setxkbmap de): the layer's system test runs again under locales that change the answer.
if(TARGET win32_tests)
  foreach(case de_DE:00000407 fr_FR:0000040C en_US:00000409)
    string(REPLACE ":" ";" parts ${case})
    list(GET parts 0 locale)
    list(GET parts 1 layout)
    add_test(NAME windows.keyboard_layout.${locale} COMMAND win32_tests
      --gtest_filter=KeyboardLayoutWin32Test.SystemAnswerIsTheActiveLayoutsIdentifier)
    # Exactly that one test ran and passed.
    set_tests_properties(windows.keyboard_layout.${locale} PROPERTIES LABELS win32 TIMEOUT 120
      PASS_REGULAR_EXPRESSION "PASSED  \\] 1 test\\."
      ENVIRONMENT "LANG=${locale}.UTF-8;LC_ALL=${locale}.UTF-8;LARKVANE_EXPECTED_LAYOUT=${layout}")
  endforeach()
endif()

# End-to-end: the packed zip unpacked into empty folders, and the installer in an empty prefix,
# driven under Wine with xdotool. Every script gets both.
file(GLOB e2e_scripts CONFIGURE_DEPENDS e2e-windows/test_*.sh)
foreach(script ${e2e_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME windows.e2e.${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR}/larkvane-windows-x64.zip
    ${CMAKE_BINARY_DIR}/larkvane-${PROJECT_VERSION}-setup.exe)
  set_tests_properties(windows.e2e.${name} PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT 600
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} ENVIRONMENT "E2E_SQUAT_PIPE=$<TARGET_FILE:squat_pipe>")
endforeach()
