// The main of the window tests: Qt without a display, one application object for all tests.
#include "support/CatalogueTexts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text widths, elided captions and fixed-pitch checks come out the same on every machine
    // under the tests' own fonts (tests/support/fonts.conf), unless the caller chose a font
    // configuration (scripts/run-tests --machine-fonts gives the machine's).
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) {
        const std::filesystem::path source =
            std::filesystem::path(kelvara::test::CatalogueFilePath())
                .parent_path()
                .parent_path()
                .parent_path();
        qputenv("FONTCONFIG_FILE",
                QByteArray::fromStdString((source / "tests/support/fonts.conf").string()));
    }
    QApplication application(argc, argv);
    // As the program does: numbers keep the decimal point under any user locale.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
