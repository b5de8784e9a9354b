# Joins the page pieces into one template and writes it as a C++ byte array.
# Called in script mode: -DLAYOUT=... -DSTYLES=a;b -DSCRIPTS=a;b -DOUT=...
file(READ "${LAYOUT}" page)

set(style "")
foreach(piece IN LISTS STYLES)
  file(READ "${piece}" text)
  string(APPEND style "${text}")
endforeach()
set(script "")
foreach(piece IN LISTS SCRIPTS)
  file(READ "${piece}" text)
  string(APPEND script "${text}\n")
endforeach()

string(FIND "${page}" "/*@STYLE@*/" style_at)
string(FIND "${page}" "/*@SCRIPT@*/" script_at)
if(style_at EQUAL -1 OR script_at EQUAL -1)
  message(FATAL_ERROR "page layout lacks the /*@STYLE@*/ or /*@SCRIPT@*/ marker")
endif()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")

# A byte array instead of a string literal: no escaping rules, no compiler limits on literal length.
file(WRITE "${OUT}.page.tmp" "${page}")
file(READ "${OUT}.page.tmp" hex HEX)
file(REMOVE "${OUT}.page.tmp")
string(LENGTH "${hex}" hex_len)
math(EXPR byte_count "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from page/ by the build. Do not edit.\n#include <string_view>\nnamespace korvane {\nstatic const char page_bytes[] = {\n${bytes}\n};\nextern const std::string_view HTML_PAGE{page_bytes, ${byte_count}};\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
