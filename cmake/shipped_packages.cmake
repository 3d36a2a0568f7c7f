# The packages shipped with the programs (res/) lie beside them, in the folder named "Packages" that
# the start-up looks for next to the running executable.
#
# In a build tree the programs' folder gets a link to res/, so a program started from any build
# tree finds the packages, and an edit of res/ shows at the next start. Installed, the programs and
# a copy of res/ go to one program folder under lib/, with links to the programs in bin/: the
# program's own path (which the start-up reads through the link) stays beside its packages.

set(CORVANE_PROGRAM_INSTALL_DIR "lib/corvane" CACHE STRING
    "Installed program folder, relative to the prefix; the shipped packages go to its Packages folder")

add_custom_target(corvane_packages
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/res ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Packages
  COMMENT "Linking the shipped packages beside the programs"
  VERBATIM)
add_dependencies(corvane_programs corvane_packages)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/ DESTINATION ${CORVANE_PROGRAM_INSTALL_DIR}/Packages
        COMPONENT packages)

# Installs a program into the program folder and links it from bin/.
function(corvane_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CORVANE_PROGRAM_INSTALL_DIR} COMPONENT programs)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${CORVANE_PROGRAM_INSTALL_DIR}/${target}\" \"\${bin}/${target}\" SYMBOLIC)
  " COMPONENT programs)
endfunction()
