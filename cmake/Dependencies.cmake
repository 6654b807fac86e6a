# Every dependency is a Debian package (see scripts/install-deps.sh); nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(GTest REQUIRED)
find_package(TBB REQUIRED COMPONENTS tbbmalloc)
pkg_check_modules(HDF5 REQUIRED IMPORTED_TARGET hdf5)
find_package(CycloneDDS REQUIRED)

# The libraries every layer may use; the linker drops what a binary does not need.
add_library(zelto_deps INTERFACE)
target_link_libraries(zelto_deps INTERFACE
  CURL::libcurl PkgConfig::JANSSON PkgConfig::TINYXML PkgConfig::ZSTD Boost::headers Threads::Threads
  TBB::tbbmalloc PkgConfig::HDF5 CycloneDDS::ddsc)
target_compile_definitions(zelto_deps INTERFACE TIXML_USE_STL BOOST_BEAST_USE_STD_STRING_VIEW)
