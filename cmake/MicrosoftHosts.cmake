# Lets a host built with Microsoft's C++ ABI call the DLL that MinGW builds. The DLL exports each member of the class
# under its Microsoft name too, and P2PQuorvaSdk.lib beside it is the import library for Microsoft's linker. Clang's
# Microsoft mode names the members, from the header, each time the DLL is built.

execute_process(COMMAND llvm-config --bindir OUTPUT_VARIABLE llvm_bindir OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
set(llvm_message "is part of LLVM, which a DLL for hosts of Microsoft's ABI needs (Debian: clang lld llvm)")
foreach(tool clang-cl lld-link llvm-dlltool llvm-objdump llvm-undname)
    string(TOUPPER "P2PQUORVA_${tool}" variable)
    string(REPLACE "-" "_" variable ${variable})
    find_program(${variable} ${tool} HINTS ${llvm_bindir})
    if(NOT ${variable})
        message(FATAL_ERROR "${tool} ${llvm_message}")
    endif()
endforeach()

# The few standard headers that the public header includes, for a Microsoft host without a C++ library.
set(P2PQUORVA_MICROSOFT_HEADERS ${CMAKE_CURRENT_LIST_DIR}/MicrosoftHeaders)

# quorva_microsoft_exports(DLL_TARGET ARCHIVE_TARGET): DLL_TARGET also exports each member of the class that
# ARCHIVE_TARGET defines, under its Microsoft name, and gets P2PQuorvaSdk.lib beside it.
function(quorva_microsoft_exports dll archive)
    set(dir ${PROJECT_BINARY_DIR}/generated/microsoft)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/microsoft-names)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/P2PQuorvaSdk/*.h
         ${P2PQUORVA_MICROSOFT_HEADERS}/*)
    add_custom_command(
        OUTPUT ${dir}/Aliases.def ${dir}/Import.def ${dir}/Constructors.cpp
        COMMAND ${script} $<TARGET_FILE:${archive}> ${CMAKE_NM} ${P2PQUORVA_CLANG_CL} ${P2PQUORVA_LLVM_OBJDUMP}
                ${P2PQUORVA_LLVM_UNDNAME} ${PROJECT_SOURCE_DIR}/include ${P2PQUORVA_MICROSOFT_HEADERS} ${dir}
        DEPENDS ${archive} ${script} ${headers}
        COMMENT "Naming the members of the exported class as Microsoft's compiler does"
        VERBATIM)
    target_sources(${dll} PRIVATE ${dir}/Aliases.def ${dir}/Constructors.cpp)
    set_property(TARGET ${dll} APPEND PROPERTY LINK_DEPENDS ${dir}/Aliases.def)

    set(import_library $<TARGET_FILE_DIR:${dll}>/P2PQuorvaSdk.lib)
    add_custom_command(
        TARGET ${dll} POST_BUILD
        COMMAND ${P2PQUORVA_LLVM_DLLTOOL} -m i386 -D $<TARGET_FILE_NAME:${dll}> -d ${dir}/Import.def
                -l ${import_library}
        VERBATIM)
    install(FILES ${import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
