# Install rules: `cmake --install build --prefix <prefix>` gives a program that
# starts from the desktop's menu, from any prefix.
#
# The installed tree mirrors the build tree's application folder, so the
# program finds everything relative to its own executable exactly as it does
# in the build tree:
#   <libdir>/screenrecorder/bin/       the programs (ScreenRecorder, Launcher, Feedback, the 7z link, ...)
#   <libdir>/screenrecorder/lib/       the application library ($ORIGIN/../lib from bin/)
#   <libdir>/screenrecorder/Resources  a link to share/screenrecorder/, where the resources lie
#   bin/screenrecorder                 a link to the launcher, for PATH and the menu entry
#   share/applications/<id>.desktop, share/icons/hicolor/<size>/apps/<id>.png|svg
# Every file and link goes into install_manifest.txt; scripts/uninstall removes
# exactly those.
include(GNUInstallDirs)

set(OV_PROGRAM_NAME screenrecorder)
set(OV_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/${OV_PROGRAM_NAME})
set(OV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${OV_PROGRAM_NAME})

# The desktop id and the menu name come from the product file.
file(READ ${PROJECT_SOURCE_DIR}/resources/product/product.json OV_PRODUCT_JSON)
string(JSON OV_DESKTOP_ID GET "${OV_PRODUCT_JSON}" bundleIdentifier)
string(JSON OV_PRODUCT_NAME GET "${OV_PRODUCT_JSON}" productName "")
# The class of the program's windows (WM_CLASS), so a dock puts them under the entry.
string(JSON OV_WM_CLASS GET "${OV_PRODUCT_JSON}" applicationName)

# A link made at install time, listed in the manifest like an installed file.
# link: relative to the prefix; target: a path relative to the link's folder,
# or an absolute one.
function(ov_install_link link target)
  install(CODE "
    set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(_dir \"\${_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${_dir}\")
    file(REMOVE \"\${_link}\")
    file(CREATE_LINK \"${target}\" \"\${_link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
    message(STATUS \"Installing: \${_link} -> ${target}\")")
endfunction()

# The path from folder `from` to `to`, both relative to the prefix.
function(ov_relative_path out from to)
  file(RELATIVE_PATH rel /ovprefix/${from} /ovprefix/${to})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Programs: the launcher and every small program the application starts from
# its own folder. A program another issue has not built yet is skipped.
set(OV_INSTALLED_PROGRAMS)
foreach(program ScreenRecorder Launcher Feedback VEZAdozAduzor)
  if(TARGET ${program})
    list(APPEND OV_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${OV_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${OV_INSTALL_APPDIR}/bin)
install(TARGETS screenrecorder LIBRARY DESTINATION ${OV_INSTALL_APPDIR}/lib)
if(OV_SYSTEM_7Z)
  ov_install_link(${OV_INSTALL_APPDIR}/bin/7z ${OV_SYSTEM_7Z})
endif()

install(DIRECTORY ${OV_RESOURCES_DIR}/ DESTINATION ${OV_INSTALL_DATADIR} USE_SOURCE_PERMISSIONS)
ov_relative_path(OV_RESOURCES_LINK ${OV_INSTALL_APPDIR} ${OV_INSTALL_DATADIR})
ov_install_link(${OV_INSTALL_APPDIR}/Resources ${OV_RESOURCES_LINK})
ov_relative_path(OV_LAUNCHER_LINK ${CMAKE_INSTALL_BINDIR} ${OV_INSTALL_APPDIR}/bin/ScreenRecorder)
ov_install_link(${CMAKE_INSTALL_BINDIR}/${OV_PROGRAM_NAME} ${OV_LAUNCHER_LINK})

# Menu entry: Exec names the installed launcher under the prefix given at
# install time (cmake --install --prefix), so it holds for any prefix.
set(OV_DESKTOP_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/desktop/screenrecorder.desktop.in)
install(CODE "
  set(OV_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${OV_PROGRAM_NAME}\")
  if(OV_EXEC MATCHES \" \")
    set(OV_EXEC \"\\\"\${OV_EXEC}\\\"\")
  endif()
  set(OV_PRODUCT_NAME \"${OV_PRODUCT_NAME}\")
  set(OV_ICON_NAME \"${OV_DESKTOP_ID}\")
  set(OV_WM_CLASS \"${OV_WM_CLASS}\")
  set(_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${OV_DESKTOP_ID}.desktop\")
  configure_file(\"${OV_DESKTOP_TEMPLATE}\" \"\${_entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_entry}\")
  message(STATUS \"Installing: \${_entry}\")")

set(OV_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/desktop/icons)
foreach(size 48 128 256)
  install(FILES ${OV_ICON_DIR}/screenrecorder-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${OV_DESKTOP_ID}.png)
endforeach()
install(FILES ${OV_ICON_DIR}/screenrecorder.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${OV_DESKTOP_ID}.svg)

# Where the last install went, for scripts/uninstall.
install(CODE "file(WRITE \"${CMAKE_BINARY_DIR}/install_prefix.txt\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\\n\")")
