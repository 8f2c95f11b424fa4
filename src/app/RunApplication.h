#pragma once
// The program: the application object and its process set-up, the data folder
// (seeded from the install folder on a first start), the start-up sequence and
// the message loop. Always returns 0, after a refusal as after a normal end.
namespace app {

int RunApplication(int argc, char** argv);

}  // namespace app
