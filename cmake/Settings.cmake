# Turns Resources/settings (and, when present, the generated local settings in the build folder)
# into one generated header: a table of key/value texts compiled into the application.
set(WP_SETTINGS_FILES ${PROJECT_SOURCE_DIR}/Resources/settings)
set(WP_LOCAL_SETTINGS ${PROJECT_BINARY_DIR}/generated/local-settings)
if(EXISTS ${WP_LOCAL_SETTINGS})
  list(APPEND WP_SETTINGS_FILES ${WP_LOCAL_SETTINGS})
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WP_SETTINGS_FILES})

set(table "")
foreach(settings_file IN LISTS WP_SETTINGS_FILES)
  file(STRINGS ${settings_file} lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]*=[ \t]*(.*)$")
      message(FATAL_ERROR "${settings_file}: not a setting: ${line}")
    endif()
    string(APPEND table "    {\"${CMAKE_MATCH_1}\", R\"wpv(${CMAKE_MATCH_2})wpv\"},\n")
  endforeach()
endforeach()

set(WP_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${WP_GENERATED_DIR}/BuildSettingsTable.hpp CONTENT
"// Generated from Resources/settings by cmake/Settings.cmake. Do not edit.
#pragma once
#include <string_view>
#include <utility>

namespace wp_generated {
inline constexpr std::string_view kDefaultBackend = \"@WP_BACKEND_URL@\";
inline constexpr std::string_view kSourceDir = \"@PROJECT_SOURCE_DIR@\";
inline constexpr std::pair<std::string_view, std::string_view> kSettings[] = {
@table@    {\"\", \"\"},
};
}
" @ONLY)

add_library(wp_settings INTERFACE)
target_include_directories(wp_settings INTERFACE ${WP_GENERATED_DIR})
