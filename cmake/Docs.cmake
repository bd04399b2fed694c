# The lists generator, the manual pages, and the README's generated lists.
#
# The supported chips and EEPROM parts appear in the pages and the README as
# printed by txprom_lists from the program's own tables, so the documents
# cannot drift from what detection and identification accept.

add_library(txprom_table_lists STATIC ${PROJECT_SOURCE_DIR}/tools/table_lists.cpp)
# The tables are header-only constexpr data: include them, link nothing.
target_include_directories(txprom_table_lists
  PUBLIC ${PROJECT_SOURCE_DIR}/tools
  PRIVATE ${PROJECT_SOURCE_DIR}/src)

add_executable(txprom_lists ${PROJECT_SOURCE_DIR}/tools/txprom_lists.cpp)
target_link_libraries(txprom_lists PRIVATE txprom_table_lists)

set(TXPROM_MAN_PAGES tx_prom tx_prom-sim tx_prom-info)
set(TXPROM_MAN_DIR ${CMAKE_BINARY_DIR}/docs)
set(TXPROM_MAN_OUTPUTS)
foreach(page IN LISTS TXPROM_MAN_PAGES)
  # The version now, the lists at build time (they come from a built program).
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.1.in
                 ${TXPROM_MAN_DIR}/${page}.1.versioned @ONLY)
  add_custom_command(
    OUTPUT ${TXPROM_MAN_DIR}/${page}.1
    COMMAND txprom_lists man-splice ${TXPROM_MAN_DIR}/${page}.1.versioned
            ${TXPROM_MAN_DIR}/${page}.1
    DEPENDS txprom_lists ${TXPROM_MAN_DIR}/${page}.1.versioned
    COMMENT "Splicing the chip and part lists into ${page}(1)"
    VERBATIM)
  list(APPEND TXPROM_MAN_OUTPUTS ${TXPROM_MAN_DIR}/${page}.1)
endforeach()
# The rescue stick's page has no lists to splice; the RAM it names is the
# floor the image builder sets.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/rescue-image.sh TXPROM_FLOOR_LINE
     REGEX "^memory_floor_mb=[0-9]+$")
string(REGEX REPLACE "^memory_floor_mb=" "" MEMORY_FLOOR_MB "${TXPROM_FLOOR_LINE}")
configure_file(${PROJECT_SOURCE_DIR}/docs/tx_prom-rescue.7.in ${TXPROM_MAN_DIR}/tx_prom-rescue.7 @ONLY)
add_custom_target(txprom_man_pages ALL DEPENDS ${TXPROM_MAN_OUTPUTS})

# A README cannot be generated at build time; this rewrites its lists from
# the tables, and the install tests fail while they differ.
add_custom_target(readme-lists
  COMMAND txprom_lists readme-update ${PROJECT_SOURCE_DIR}/README.md
  COMMENT "Rewriting the chip and part lists in README.md"
  VERBATIM)
