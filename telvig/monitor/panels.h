#pragma once
// The status panels monitoring starts with, and what their hotkeys (a key,
// or a click on the panel) do.

#include "telvig/monitor/run.h"

namespace tv::monitor::engine {

// Creates the panels of the features that are on, with their first texts.
void CreateStatusPanels(Run& run);

// A hotkey code (kCodeAlt...); other codes do nothing.
void HandleCode(Run& run, int code);

}  // namespace tv::monitor::engine
