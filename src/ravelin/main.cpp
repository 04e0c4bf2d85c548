// The entry routine of the window program. The command line is not used.
#include <QApplication>

#include "core/platform/process.h"
#include "ui/app/program.h"

int main(int argc, char** argv) {
  ravelin::platform::IgnoreFileSizeLimitSignal();  // a full disk is reported, not fatal
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ravelin"));
  return ravelin::RunProgram(ravelin::DefaultProgramSetup());
}
