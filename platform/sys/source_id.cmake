# Writes OUT with the source the build is made from (git describe, "-dirty" when
# files were changed), and only when that changed, so version.cpp is compiled
# again only then. Runs at every build: a commit needs no new configure.
execute_process(
  COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR id STREQUAL "")
  set(id "unknown source")
endif()
set(text "#define VARNHOLT_SOURCE_ID \"${id}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT text STREQUAL old)
  file(WRITE "${OUT}" "${text}")
endif()
