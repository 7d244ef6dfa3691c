# Writes the generated settings header (run by the build: cmake -P). Inputs, as -D definitions:
#   COMMITTED   Resources/settings ("key = value" lines)
#   LOCAL_JSON  <build>/local/settings.json (a JSON object of texts; its values win)
#   EXTRA       optional further "key = value" file whose values win over both
#   OUT         the header to write; rewritten only when its content changes
#   BACKEND, SOURCE_DIR, LOCAL_DIR  the constants beside the table
# Only values that the application may see go in: the private keys stay in LOCAL_DIR's PEM files.

function(wp_settings_entry key value)
  if(value MATCHES "[\n\r\t]")
    message(FATAL_ERROR "setting ${key}: control characters are not allowed in a value")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(table "${table}    {\"${key}\", \"${value}\"},\n" PARENT_SCOPE)
endfunction()

function(wp_settings_lines file)
  file(STRINGS ${file} lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]*=[ \t]*(.*)$")
      message(FATAL_ERROR "${file}: not a setting: ${line}")
    endif()
    wp_settings_entry("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endforeach()
  set(table "${table}" PARENT_SCOPE)
endfunction()

set(table "")
wp_settings_lines(${COMMITTED})

if(LOCAL_JSON AND EXISTS ${LOCAL_JSON})
  file(READ ${LOCAL_JSON} json)
  string(JSON count ERROR_VARIABLE json_error LENGTH "${json}")
  if(json_error)
    message(FATAL_ERROR "${LOCAL_JSON}: ${json_error}")
  endif()
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON key MEMBER "${json}" ${i})
      if(NOT key MATCHES "^[A-Za-z0-9_]+$")
        message(FATAL_ERROR "${LOCAL_JSON}: not a setting name: ${key}")
      endif()
      string(JSON value GET "${json}" "${key}")
      wp_settings_entry("${key}" "${value}")
    endforeach()
  endif()
endif()

if(EXTRA AND EXISTS ${EXTRA})
  wp_settings_lines(${EXTRA})
endif()

set(content "// Generated from Resources/settings and the build's local settings by cmake/Settings.cmake.
// Do not edit.
#pragma once
#include <string_view>
#include <utility>

namespace wp_generated {
inline constexpr std::string_view kDefaultBackend = \"${BACKEND}\";
inline constexpr std::string_view kSourceDir = \"${SOURCE_DIR}\";
// The local setup's folder: settings.json and the key pairs rsaA.pem and rsaB.pem.
inline constexpr std::string_view kLocalSettingsDir = \"${LOCAL_DIR}\";
// Later entries win over earlier ones with the same key.
inline constexpr std::pair<std::string_view, std::string_view> kSettings[] = {
${table}    {\"\", \"\"},
};
}
")
file(WRITE ${OUT}.tmp "${content}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
