# The read-only inputs the program ships (keyword files, the demo database): staged in the build
# tree where an installed program finds them, <prefix>/share/quelmo, with their sub-folders,
# and installed there. Start-up copies what is missing into the user's data folder.
include(GNUInstallDirs)
file(GLOB_RECURSE quelmo_share_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/share
  ${PROJECT_SOURCE_DIR}/share/*)
set(QUELMO_STAGED_SHARE_DIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/quelmo)
foreach(file IN LISTS quelmo_share_files)
  configure_file(${PROJECT_SOURCE_DIR}/share/${file} ${QUELMO_STAGED_SHARE_DIR}/${file} COPYONLY)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quelmo)
