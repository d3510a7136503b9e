#pragma once

// The process entry and the steps before the event loop.
int AppMain(int argc, char** argv);
// Initialises the module variables and file types before the application object exists.
void AppInit();
// Builds the file-type descriptions.
void InitFileTypes();
// Creates and registers the application object with its menu bar.
void CreateApp();
// Makes the main window the default window.
void OpenDefaultWindow();
// Deletes the windows and the application object before the GUI goes away.
void CloseApp();
// Puts every module's state back as at a first start, so that start-up can run again in one
// process (tests and benchmarks).
void ResetModules();
