#pragma once
// The program's run from start to end, as the entry routine calls it.
#include <string>

namespace ravelin {

struct ProgramSetup {
  std::string app_data_folder;  // the per-user folder the data folder lies in
  std::string working_folder;   // where the specimen page is taken from
};

// The user's folder and the process's current working directory.
ProgramSetup DefaultProgramSetup();

// Runs the program in the running QApplication: ends at once (0) when another
// copy already works on the same data folder, after asking it to come
// forward; shows the refusal and ends (0) when the inventory file is missing;
// otherwise shows the main window, runs the event loop until Exit, the close
// box or a termination signal, saves the settings and gives a running
// transfer a short time to end. Returns the exit code.
int RunProgram(const ProgramSetup& setup);

}  // namespace ravelin
