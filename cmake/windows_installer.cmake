# The Windows installer (`make windows`): build-windows/zelmora-setup-<version>.exe, made
# by NSIS (Debian's makensis) from packaging/windows/zelmora.nsi. Per user, no
# administrator rights; see the script for what it installs.
find_program(ZELMORA_MAKENSIS makensis)
set(zelmora_setup "${PROJECT_BINARY_DIR}/zelmora-setup-${PROJECT_VERSION}.exe")
if(ZELMORA_MAKENSIS)
  add_custom_command(
    OUTPUT "${zelmora_setup}"
    COMMAND "${ZELMORA_MAKENSIS}" -V2 -INPUTCHARSET UTF8
            "-DVERSION=${PROJECT_VERSION}" "-DAPP_ID=${ZELMORA_APP_ID}"
            "-DPROGRAM=$<TARGET_FILE:zelmora>" "-DICON=${PROJECT_SOURCE_DIR}/packaging/zelmora.ico"
            "-DOUTFILE=${zelmora_setup}"
            "${PROJECT_SOURCE_DIR}/packaging/windows/zelmora.nsi"
    DEPENDS zelmora "${PROJECT_SOURCE_DIR}/packaging/windows/zelmora.nsi" "${PROJECT_SOURCE_DIR}/packaging/zelmora.ico"
    COMMENT "Making the installer zelmora-setup-${PROJECT_VERSION}.exe (NSIS)"
    VERBATIM)
  add_custom_target(zelmora_installer DEPENDS "${zelmora_setup}")
else()
  add_custom_target(zelmora_installer
    COMMAND "${CMAKE_COMMAND}" -E echo "makensis not found (Debian package nsis)"
    COMMAND "${CMAKE_COMMAND}" -E false)
endif()
