# The settings of the build: one generated header, a table of key/value texts compiled into the
# application, made at build time from
#   - Resources/settings: the committed values that are not secret;
#   - <build>/local/settings.json: every setting of the local setup, written once by wp-local-settings
#     (scripts/GenerateLocalSettings.cpp) with freshly generated key pairs, salt and identifiers;
#   - <build>/generated/local-settings, when present: "key = value" lines that win over both.
# The private keys (<build>/local/rsaA.pem, rsaB.pem) are for wallpaper-backend and the tests only.
set(WP_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(WP_LOCAL_SETTINGS_DIR ${PROJECT_BINARY_DIR}/local)
set(WP_COMMITTED_SETTINGS ${PROJECT_SOURCE_DIR}/Resources/settings)
set(WP_SETTINGS_HEADER ${WP_GENERATED_DIR}/BuildSettingsTable.hpp)

add_executable(wp-local-settings ${PROJECT_SOURCE_DIR}/scripts/GenerateLocalSettings.cpp)
target_link_libraries(wp-local-settings PRIVATE OpenSSL::Crypto nlohmann_json::nlohmann_json)
# A build tool: no sanitizer run-time in it, whatever the build's options.
target_compile_options(wp-local-settings PRIVATE -fno-sanitize=all)
target_link_options(wp-local-settings PRIVATE -fno-sanitize=all)

add_custom_command(
  OUTPUT ${WP_LOCAL_SETTINGS_DIR}/settings.stamp
  BYPRODUCTS ${WP_LOCAL_SETTINGS_DIR}/settings.json ${WP_LOCAL_SETTINGS_DIR}/rsaA.pem
             ${WP_LOCAL_SETTINGS_DIR}/rsaB.pem
  COMMAND wp-local-settings ${WP_COMMITTED_SETTINGS} ${WP_LOCAL_SETTINGS_DIR}
  DEPENDS wp-local-settings ${WP_COMMITTED_SETTINGS}
  COMMENT "Local settings of the build (key pairs, salt, identifiers)"
  VERBATIM)

# The extra file is optional: the header follows its changes when it existed at configure time.
set(WP_SETTINGS_EXTRA_DEPENDS "")
if(EXISTS ${WP_GENERATED_DIR}/local-settings)
  set(WP_SETTINGS_EXTRA_DEPENDS ${WP_GENERATED_DIR}/local-settings)
endif()

add_custom_command(
  OUTPUT ${WP_SETTINGS_HEADER}
  COMMAND ${CMAKE_COMMAND}
          -DCOMMITTED=${WP_COMMITTED_SETTINGS}
          -DLOCAL_JSON=${WP_LOCAL_SETTINGS_DIR}/settings.json
          -DEXTRA=${WP_GENERATED_DIR}/local-settings
          -DOUT=${WP_SETTINGS_HEADER}
          -DBACKEND=${WP_BACKEND_URL}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DLOCAL_DIR=${WP_LOCAL_SETTINGS_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/GenerateSettingsHeader.cmake
  # The stamp stands for settings.json, which the same command writes: Makefile generators know no
  # rule for a byproduct, so depending on the file itself breaks a first parallel build.
  DEPENDS ${WP_LOCAL_SETTINGS_DIR}/settings.stamp
          ${WP_COMMITTED_SETTINGS} ${PROJECT_SOURCE_DIR}/cmake/GenerateSettingsHeader.cmake
          ${WP_SETTINGS_EXTRA_DEPENDS}
  COMMENT "Settings header of the build"
  VERBATIM)
add_custom_target(wp_settings_header DEPENDS ${WP_SETTINGS_HEADER})

add_library(wp_settings INTERFACE)
target_include_directories(wp_settings INTERFACE ${WP_GENERATED_DIR})
# Followed by every target that links wp_settings, so the header exists before they compile.
add_dependencies(wp_settings wp_settings_header)
