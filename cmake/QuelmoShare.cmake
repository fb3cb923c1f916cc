# The read-only inputs the program ships (keyword files): staged in the build tree where an
# installed program finds them, <prefix>/share/quelmo, and installed there. Start-up copies
# what is missing into the user's data folder.
include(GNUInstallDirs)
file(GLOB quelmo_share_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/*)
set(QUELMO_STAGED_SHARE_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/quelmo)
foreach(file IN LISTS quelmo_share_files)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${QUELMO_STAGED_SHARE_DIR}/${name} COPYONLY)
endforeach()
install(FILES ${quelmo_share_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/quelmo)
