// main() of a test program that its own cases also start as a child process, to play
// another program's part (a window of another process, a copy or export killed midway).
// Started with `flag` first and at least `minArgs` arguments in all, it runs
// `runChild(argc, argv)` instead of the cases. A macro, as QTEST_MAIN, so that the
// cases find their data next to the test's own source.
#pragma once

#include <QApplication>
#include <QtTest>

#include <cstring>

#define OV_TEST_MAIN_WITH_CHILD(TestClass, flag, minArgs, runChild)                        \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        if (argc >= (minArgs) && std::strcmp(argv[1], flag) == 0)                         \
            return runChild(argc, argv);                                                  \
        QApplication app(argc, argv);                                                     \
        TestClass test;                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&test, argc, argv);                                           \
    }
