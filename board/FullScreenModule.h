#pragma once

#include "platform/ModuleState.h"

class QWidget;

// Full-screen presentation of the main window. Any top-level window can go full screen on this
// platform, so marking a window capable only records that the presentation is set.
namespace FullScreenModule {

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    bool PresentationSet = false;
};

inline platform::ModuleState<State> state;

inline bool& PresentationSet = state.PresentationSet;

bool SystemHasFullScreen();
void EnableFullScreenPresentation();
void SetFullScreenCapable(QWidget* window, bool primary);
bool IsFullScreen(const QWidget* window);
// Puts a window into full screen or back, through the window system.
void ShowFullScreen(QWidget* window, bool on);

} // namespace FullScreenModule
