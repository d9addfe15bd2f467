# The four libraries the SDK is built on.

find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(Libevent REQUIRED IMPORTED_TARGET libevent_extra>=2.1 libevent_core>=2.1)
pkg_check_modules(JsonCpp REQUIRED IMPORTED_TARGET jsoncpp)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)

if(WIN32)
    target_link_libraries(PkgConfig::Libevent INTERFACE ws2_32 iphlpapi)
    target_link_libraries(OpenSSL::Crypto INTERFACE ws2_32 crypt32)
endif()
