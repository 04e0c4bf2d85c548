// The entry routine of the window program. The command line is not used.
#include <QApplication>

#include "ui/app/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ravelin"));
  return ravelin::RunProgram(ravelin::DefaultProgramSetup());
}
