// The command itself: takes the fragments, settles the start directory and
// hands over to the search, which ends the process.
#pragma once

// Returns 1 after showing the usage; every other run ends in processExit.
int commandMain(int argc, char** argv);
