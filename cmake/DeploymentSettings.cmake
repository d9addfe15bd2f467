# Built-in defaults of the deployment values. At run time an environment variable of the same name overrides each.

set(P2PQUORVA_REGION_HOST "region.quorva.invalid" CACHE STRING "Region server when params.ini names no domain")
set(P2PQUORVA_ADDRESS_SERVICES "icanhazip.com,checkip.amazonaws.com,api.ipify.org"
    CACHE STRING "Comma-separated what-is-my-address hosts")
set(P2PQUORVA_PROBE_ADDRESS "8.8.8.8" CACHE STRING "Address by which the outgoing interface is found")
set(P2PQUORVA_NAME_SERVER "8.8.8.8" CACHE STRING "Extra name server")
set(P2PQUORVA_RELAY_ACCESS "000000000" CACHE STRING "The relay's nine-digit access string")
set(P2PQUORVA_TRACE "0" CACHE STRING "1 makes the SDK layer's log print its trace level too")

configure_file(${PROJECT_SOURCE_DIR}/src/platform/SettingDefaults.h.in
               ${PROJECT_BINARY_DIR}/generated/SettingDefaults.h @ONLY)
