# Precompiled headers: the Qt and GoogleTest headers that most files of a kind include, parsed once
# per kind instead of once per file. Under the sanitizers a Qt file spends about half its compile
# time in them. The first target of a kind compiles the header, the others of that kind reuse it, so
# that first target must define no macro the others lack (GCC refuses the header otherwise).
option(TACTILAB_PCH "Precompile the common Qt and GoogleTest headers" ON)

set(TACTILAB_PCH_QT
    <QApplication> <QCheckBox> <QComboBox> <QFile> <QGroupBox> <QHBoxLayout> <QImage> <QLabel>
    <QLineEdit> <QMouseEvent> <QPainter> <QPushButton> <QSaveFile> <QString> <QTimer> <QVBoxLayout>
    <QWidget>
    <algorithm> <array> <atomic> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
    <thread> <vector>)
set(TACTILAB_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <array> <cstdint> <functional> <map> <memory> <string> <thread> <vector>)
# Not <QTest>: Qt Test defines a macro that differs from one folder of tests to the next.
set(TACTILAB_PCH_QT_TEST <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir> ${TACTILAB_PCH_QT})

# tactilab_pch(<target> QT|TEST|QT_TEST)
function(tactilab_pch target kind)
    if(NOT TACTILAB_PCH)
        return()
    endif()
    get_property(host GLOBAL PROPERTY TACTILAB_PCH_HOST_${kind})
    if(host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    else()
        target_precompile_headers(${target} PRIVATE ${TACTILAB_PCH_${kind}})
        set_property(GLOBAL PROPERTY TACTILAB_PCH_HOST_${kind} ${target})
    endif()
endfunction()
