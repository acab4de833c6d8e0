// The main of every test program: a QApplication on the offscreen platform
// (unless the caller chose another), the fonts of fonts-dejavu-core, then
// GoogleTest.
#include "Application.h"

#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    QFont font("DejaVu Sans", 9);
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
