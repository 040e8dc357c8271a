# The layers under the editor, each with the layers it may use. The editor itself (commands/
# and shell/) and the front-ends sit above all of them.
set(LOWER_LAYERS pc map tileset display files)
set(LAYER_USES_pc "")
set(LAYER_USES_map pc)
set(LAYER_USES_tileset pc)
set(LAYER_USES_display map tileset pc)
set(LAYER_USES_files map tileset pc)

# Each layer is also built as a shared library of its own, linked only to the layers it may
# use and with no undefined symbol allowed: a call up the layers fails to link. A CTest test
# reads the includes of each layer for the same rule, which also catches inline code.
foreach(layer ${LOWER_LAYERS})
  file(GLOB layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  add_library(layer_${layer} SHARED ${layer_sources})
  target_include_directories(layer_${layer} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_options(layer_${layer} PRIVATE -Wl,--no-undefined)
  foreach(used ${LAYER_USES_${layer}})
    target_link_libraries(layer_${layer} PRIVATE layer_${used})
  endforeach()
endforeach()

if(BUILD_TESTING)
  set(layer_rules "")
  foreach(layer ${LOWER_LAYERS})
    string(REPLACE ";" "," uses "${LAYER_USES_${layer}}")
    list(APPEND layer_rules "${layer}:${uses}")
  endforeach()
  string(REPLACE ";" "|" layer_rules "${layer_rules}")
  add_test(NAME layers.includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src "-DRULES=${layer_rules}"
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
endif()
