# Precompiled headers. Nearly every file includes a few dozen Qt headers (and
# the engine's recording files FFmpeg's), and parsing them is most of a
# compile; precompiled once per target, they are loaded instead of parsed.
#
# Only system headers go in: a header of ours would make every file of the
# target rebuild when it changes. The build must also compile without them
# (-DOV_PCH=OFF), so each file still includes what it uses.
#
# CMake builds with -Winvalid-pch: a header that does not fit a file's flags
# (and is parsed instead, slowly) shows as a warning.
#
# The tests share one precompiled header per group of programs that link the
# same Qt modules (QTEST_MAIN and QtTest's printers depend on the QT_*_LIB
# definitions, so a header built for one group is of no use to another):
# a small object library per group owns it, the programs reuse it.
option(OV_PCH "Precompile the common Qt (and FFmpeg) headers" ON)

set(OV_PCH_QT_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList>
  <QtCore/QMap> <QtCore/QHash> <QtCore/QVariant> <QtCore/QPointer>
  <QtCore/QTimer> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QDir>
  <QtCore/QDateTime> <QtCore/QDebug> <QtCore/QCoreApplication>
  <QtCore/QEvent> <QtCore/QJsonObject> <QtCore/QJsonArray>
  <QtCore/QJsonDocument> <QtCore/QProcess> <QtCore/QThread> <QtCore/QMutex>
  <QtCore/QStandardPaths> <QtCore/QRect> <QtCore/QElapsedTimer>
  <memory> <functional> <vector> <algorithm> <atomic>)
set(OV_PCH_QT_WIDGETS
  <QtGui/QColor> <QtGui/QImage> <QtGui/QPixmap> <QtGui/QPainter>
  <QtGui/QIcon> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QKeyEvent>
  <QtGui/QMouseEvent> <QtGui/QGuiApplication> <QtGui/QScreen>
  <QtGui/QAction>
  <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QLabel>
  <QtWidgets/QPushButton> <QtWidgets/QToolButton> <QtWidgets/QBoxLayout>
  <QtWidgets/QFrame> <QtWidgets/QComboBox> <QtWidgets/QCheckBox>
  <QtWidgets/QLineEdit> <QtWidgets/QStackedWidget> <QtWidgets/QMessageBox>)

# ov_precompile_qt(<target> [ENGINE])
# The Qt headers for a library of ours; ENGINE adds FFmpeg's. Each header
# takes 200-300 MB in the build folder, so only the big targets get one.
function(ov_precompile_qt target)
  if(NOT OV_PCH)
    return()
  endif()
  cmake_parse_arguments(P "ENGINE" "" "" ${ARGN})
  set(headers ${OV_PCH_QT_CORE} ${OV_PCH_QT_WIDGETS})
  if(P_ENGINE)
    list(APPEND headers ${PROJECT_SOURCE_DIR}/cmake/ffmpegpch.h)
  endif()
  # Our libraries are C++ only, so the header is never built for C.
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# ov_precompile_test(<test target> <libs...>)
# Reuses the precompiled header of the test group the libraries put it in
# (the application's layers, or the engine alone); other programs get none.
function(ov_precompile_test target)
  if(NOT OV_PCH)
    return()
  endif()
  set(libs ${ARGN})
  if(appcore IN_LIST libs)
    set(group app)
    set(group_libs appcore)
  elseif(capengine IN_LIST libs OR capengine_fake IN_LIST libs)
    set(group engine)
    set(group_libs capengine)
  else()
    return()
  endif()
  # Qt's test module tells each program its build and source folders
  # (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) for QFINDTESTDATA; they
  # differ from folder to folder and a precompiled header only serves files
  # compiled with the definitions it was built with. The top build folder for
  # all (where the compiler runs, so a source path made relative by ccache
  # resolves against it) and no source folder make them alike; QFINDTESTDATA
  # still looks beside the file that calls it.
  set(same_test_definitions QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR})
  set(owner ovtestpch_${group})
  if(NOT TARGET ${owner})
    set(empty ${CMAKE_BINARY_DIR}/ovtestpch_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// The owner of a test group's precompiled header; no code.\n")
    endif()
    add_library(${owner} OBJECT ${empty})
    target_link_libraries(${owner} PRIVATE Qt6::Test ${group_libs})
    set_target_properties(${owner} PROPERTIES ${same_test_definitions})
    target_compile_options(${owner} PRIVATE -UQT_TESTCASE_SOURCEDIR)
    target_precompile_headers(${owner} PRIVATE
      <QtTest/QtTest> ${OV_PCH_QT_CORE} ${OV_PCH_QT_WIDGETS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  set_target_properties(${target} PROPERTIES ${same_test_definitions})
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_SOURCEDIR)
  # A test's moc output is included by its own source, which leaves the
  # generated moc file nearly empty: loading the header would cost more than
  # it saves there.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
