# Installs the build into a fresh prefix and builds msvc_consumer.c for the
# MSVC ABI from it alone (headers and QK_Log.lib): clang for
# x86_64-pc-windows-msvc, lld-link, and a kernel32 import library made by
# llvm-dlltool, no C runtime. Runs it under the emulator beside the installed
# DLL, on files named in Japanese and Cyrillic, and checks what it printed,
# the log it wrote and the XML document it saved.
# Run with -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DEMULATOR= -DCLANG= -DLLD_LINK= -DDLLTOOL=.
foreach(tool CLANG LLD_LINK DLLTOOL)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} not found (clang, lld, llvm): run scripts/setup.sh")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(out ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${out})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${DLLTOOL} -m i386:x86-64 -d ${SOURCE_DIR}/kernel32.def -l ${WORK_DIR}/kernel32.lib)
run(${CLANG} --target=x86_64-pc-windows-msvc -ffreestanding -fno-stack-protector -O2
    -Wall -Wextra -Werror -I${prefix}/include -c ${SOURCE_DIR}/msvc_consumer.c
    -o ${WORK_DIR}/msvc_consumer.obj)
run(${LLD_LINK} /nologo /entry:start /subsystem:console /nodefaultlib
    /out:${out}/msvc_consumer.exe ${WORK_DIR}/msvc_consumer.obj
    ${prefix}/lib/QK_Log.lib ${WORK_DIR}/kernel32.lib)
file(COPY ${prefix}/bin/QK_Log.dll DESTINATION ${out})

set(japanese "${out}/映像.wmv")
set(cyrillic "${out}/видео.wmv")
file(WRITE ${japanese} "a clip named in Japanese")
file(WRITE ${cyrillic} "a clip named in Cyrillic, longer than the other")
# Element names and values outside ASCII, in UTF-8 as the declaration says.
set(xml_in "${out}/映像.xml")
set(xml_saved "${out}/保存.xml")
file(WRITE ${xml_in}
  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<clips>\r\n  <!-- four -->\r\n"
  "  <vidéo n=\"1\">Café</vidéo>\r\n  <vidéo n=\"2\">日本</vidéo>\r\n"
  "  <видео n=\"3\">plain</видео>\r\n  <plain a=\"b\">ascii</plain>\r\n</clips>\r\n")
file(MD5 ${japanese} japanese_md5)
file(MD5 ${cyrillic} cyrillic_md5)

execute_process(COMMAND ${EMULATOR} ${out}/msvc_consumer.exe Z:${out}
                RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msvc_consumer failed (${rc}):\n${printed}\n${err}")
endif()
# XmpFlagPresent | XmpFlagSigned = 196608; the duration's value was 300.
set(expected
  "data 900150983cd24fb0d6963f7d28e17f72\n"  # RFC 1321, appendix A.5
  "file ${japanese_md5}\n"
  "fileEx ${cyrillic_md5}\n")
string(JOIN "" expected ${expected})
string(FIND "${printed}" "${expected}" at)
if(NOT at EQUAL 0 OR NOT printed MATCHES "\nxmp [1-9][0-9]* 196608 300\nxml 5 5\n$")
  message(FATAL_ERROR "msvc_consumer printed:\n${printed}\nexpected:\n${expected}xmp <length> 196608 300\nxml 5 5")
endif()

# The document built from what was read holds the bytes that were loaded: the
# module passed every name and value back as the queries gave them, so this
# holds whichever 8-bit text the library keeps documents in (the queries' own
# UTF-16 results for the non-ASCII names depend on that, and are checked by
# the module only against each other).
set(expected_xml
  "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<copy>\r\n"
  "    <vidéo n=\"1\">Café</vidéo>\r\n    <vidéo n=\"2\">日本</vidéo>\r\n"
  "    <видео n=\"3\">plain</видео>\r\n    <plain>ascii</plain>\r\n"
  "    <!--from C-->\r\n</copy>\r\n")
string(JOIN "" expected_xml ${expected_xml})
file(WRITE ${WORK_DIR}/expected.xml "${expected_xml}")
file(READ ${WORK_DIR}/expected.xml expected_hex HEX)
file(READ ${xml_saved} saved_hex HEX)
if(NOT saved_hex STREQUAL expected_hex)
  message(FATAL_ERROR "the saved document differs:\n${saved_hex}\nexpected:\n${expected_hex}")
endif()

# The log is UTF-16LE: its byte-order mark, then one record, "#<time>#[<thread>]  <text>\r\n".
# CMake reads it as hex; the ASCII part of the text gets a zero byte per
# character, the two Japanese characters (U+6620 U+50CF) are spelled out.
file(READ ${out}/msvc.log log HEX)
string(HEX "]  from an MSVC-ABI module " text)
string(REGEX REPLACE "(..)" "\\100" text "${text}")
string(APPEND text "2066cf500d000a00")
if(NOT log MATCHES "^fffe2300" OR NOT log MATCHES "${text}$")
  message(FATAL_ERROR "msvc.log does not end with the module's record:\n${log}\nexpected its end: ${text}")
endif()
message(STATUS "an MSVC-ABI C module linked against QK_Log.lib and ran:\n${printed}")
