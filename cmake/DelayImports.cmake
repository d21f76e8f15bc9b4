# Delay-import libraries for the Windows system DLLs that are not KnownDLLs. The loader resolves
# a static import of such a DLL before main, looking in the program's folder first (the vault's
# folder, where a download may land), so a planted copy would run inside the vault. Linked
# through these libraries, each DLL is loaded on its first call instead, by the CRT's
# __delayLoadHelper2, whose hook loads it from System32 only (platform/win32/SystemLibrariesWin32.cpp).
#
# larkvane_delay_import(dll) makes the IMPORTED target larkvane_delayed_<dll> from mingw's import
# library lib<dll>.a: the export names become a .def, dlltool makes the delay-import library, and
# the library's tail merge (the stub every first call goes through) is replaced by one that also
# keeps xmm0-xmm3: dlltool's keeps only the integer argument registers, so the first call of a
# function taking floating-point arguments (glClearColor, glOrtho) would get whatever the loader
# left in them.
function(larkvane_delay_step dll)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delay-imports
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "Making the delay-import library of ${dll}.dll failed: ${command}\n${out}")
  endif()
endfunction()

function(larkvane_delay_import dll)
  set(target larkvane_delayed_${dll})
  if(TARGET ${target})
    return()
  endif()
  find_library(LARKVANE_IMPORT_LIB_${dll} NAMES lib${dll}.a REQUIRED)
  find_program(LARKVANE_DLLTOOL ${LARKVANE_MINGW}-dlltool REQUIRED)
  find_program(LARKVANE_NM ${LARKVANE_MINGW}-nm REQUIRED)
  find_program(LARKVANE_OBJCOPY ${LARKVANE_MINGW}-objcopy REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/delay-imports)
  file(MAKE_DIRECTORY ${dir})
  # dlltool names the library's symbols after the output file as given (lib<dll>_delay.a ->
  # lib<dll>_delay_a), so it is given without a folder: each step runs in the library's folder.
  set(stem lib${dll}_delay)
  set(archive ${dir}/${stem}.a)
  set(tail_merge __tailMerge_${stem}_a)

  execute_process(COMMAND ${LARKVANE_NM} -g --defined-only ${LARKVANE_IMPORT_LIB_${dll}}
    OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${LARKVANE_NM} could not read ${LARKVANE_IMPORT_LIB_${dll}}")
  endif()
  string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE "^__imp_" "")
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  if(NOT imports)
    message(FATAL_ERROR "${LARKVANE_IMPORT_LIB_${dll}} names no function of ${dll}.dll")
  endif()
  list(JOIN imports "\n" exports)
  file(WRITE ${dir}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")

  # The first call of any function of the DLL jumps here with the address of the function's slot
  # in rax and its arguments still in place; the helper fills the slot and returns its value. The
  # frame keeps the four argument registers of each kind and the shadow space of the call, and
  # leaves rsp 16-byte aligned (entered 8 past a multiple of 16, as at any function's start).
  file(WRITE ${dir}/${stem}_tail.s "\
    .text
    .globl ${tail_merge}
    .def ${tail_merge}; .scl 2; .type 32; .endef
    .seh_proc ${tail_merge}
${tail_merge}:
    subq $0x88, %rsp
    .seh_stackalloc 0x88
    .seh_endprologue
    movq %rcx, 0x60(%rsp)
    movq %rdx, 0x68(%rsp)
    movq %r8, 0x70(%rsp)
    movq %r9, 0x78(%rsp)
    movaps %xmm0, 0x20(%rsp)
    movaps %xmm1, 0x30(%rsp)
    movaps %xmm2, 0x40(%rsp)
    movaps %xmm3, 0x50(%rsp)
    movq %rax, %rdx
    leaq __DELAY_IMPORT_DESCRIPTOR_${stem}_a(%rip), %rcx
    call __delayLoadHelper2
    movaps 0x20(%rsp), %xmm0
    movaps 0x30(%rsp), %xmm1
    movaps 0x40(%rsp), %xmm2
    movaps 0x50(%rsp), %xmm3
    movq 0x60(%rsp), %rcx
    movq 0x68(%rsp), %rdx
    movq 0x70(%rsp), %r8
    movq 0x78(%rsp), %r9
    addq $0x88, %rsp
    jmp *%rax
    .seh_endproc
")

  file(REMOVE ${archive})
  larkvane_delay_step(${dll} ${LARKVANE_DLLTOOL} --input-def ${dll}.def --dllname ${dll}.dll
                      --output-delaylib ${stem}.a)
  # dlltool's own tail merge stays in its member, but local: the thunks reach the one below.
  larkvane_delay_step(${dll} ${LARKVANE_OBJCOPY} --localize-symbol=${tail_merge} ${archive})
  larkvane_delay_step(${dll} ${CMAKE_CXX_COMPILER} -x assembler -c ${dir}/${stem}_tail.s -o ${dir}/${stem}_tail.o)
  larkvane_delay_step(${dll} ${CMAKE_AR} rs ${archive} ${dir}/${stem}_tail.o)
  # The thunks must reach the tail merge above and no other: one global definition, and it is ours.
  execute_process(COMMAND ${LARKVANE_NM} -A ${archive} OUTPUT_VARIABLE symbols ERROR_QUIET)
  string(REGEX MATCHALL "[^\n]*: *[0-9a-f]+ T ${tail_merge}\n" definitions "${symbols}")
  list(LENGTH definitions count)
  string(FIND "${symbols}" " U ${tail_merge}\n" called)
  if(NOT count EQUAL 1 OR NOT definitions MATCHES "${stem}_tail\\.o:" OR called EQUAL -1)
    message(FATAL_ERROR "${archive}: the tail merge ${tail_merge} is not the one of ${stem}_tail.s: ${definitions}")
  endif()

  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${archive})
endfunction()

# Replaces, in each target's INTERFACE_LINK_LIBRARIES, the plain import of dll (as a bare name or
# wrapped in $<LINK_ONLY:...>) with its delay-import library.
function(larkvane_link_delayed dll)
  foreach(target IN LISTS ARGN)
    get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT libraries)
      continue()
    endif()
    set(changed)
    foreach(item IN LISTS libraries)
      string(TOLOWER "${item}" lower)
      if(lower STREQUAL "${dll}")
        set(item larkvane_delayed_${dll})
      elseif(lower STREQUAL "$<link_only:${dll}>")
        set(item "$<LINK_ONLY:larkvane_delayed_${dll}>")
      endif()
      list(APPEND changed "${item}")
    endforeach()
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${changed}")
  endforeach()
endfunction()
