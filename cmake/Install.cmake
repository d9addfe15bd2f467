# Installs the shared library and its headers, with what find_package and pkg-config need to find them.

include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/P2PQuorvaSdk)

install(TARGETS P2PQuorvaSdk EXPORT P2PQuorvaSdk INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/P2PQuorvaSdk TYPE INCLUDE)

# A host needs none of the dependencies' headers, so the list of targets is all the package has to hold.
install(EXPORT P2PQuorvaSdk NAMESPACE P2PQuorvaSdk:: FILE P2PQuorvaSdkConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(P2PQuorvaSdkConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/P2PQuorvaSdkConfigVersion.cmake DESTINATION ${package_dir})

# Paths relative to the file itself stay right under "cmake --install --prefix" and when the tree is moved.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/P2PQuorvaSdk.pc.in P2PQuorvaSdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/P2PQuorvaSdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
