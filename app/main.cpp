/*
 * Entry point: process settings come first, then the application runs until exit.
 */
#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PrepareProcess();
    QApplication app(argc, argv);
    return RunApplication(app);
}
