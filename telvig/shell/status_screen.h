#pragma once
// The monitoring status screen: the frame around the panels, the clock box
// and the status panels, each a toolkit button. The engine reports through
// StatusPanels; StatusScreen draws what it reports.
//
// A click counts only on a cell that is not in the screen's normal colours:
// a panel's frame or its hotkey letter, the title bar's frame edges and the
// screen frame on row 3. Panel text and the blank surface are in the
// normal colours, so clicks there do nothing.

#include <array>
#include <functional>
#include <string>

#include "telvig/monitor/status_panels.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace tv::shell {

using monitor::Panel;
using monitor::StatusPanels;

struct PanelPlace {
  int row = 0;
  int column = 0;
  const char* label = "";
  int code = 0;  // the hotkey code a click on the panel stands for; 0 for none
};

// Place, label and click code of a panel.
const PanelPlace& PanelPlaceOf(Panel panel);

inline constexpr int kPanelCount = 7;

// The fixed part of the monitoring screen, drawn before RunMonitor: the
// filled frame, the title bar, the "Alt?" box; the text cursor hidden.
void DrawMonitoringScreen(Screen& screen, int normal_attribute);

// The clock box: a filled 3-D frame at row 2, column 71 (3 x 8) and the
// text at row 3, column 72.
void DrawClockBox(Screen& screen, int normal_attribute, const std::string& text);

class StatusScreen : public StatusPanels {
 public:
  // normal_attribute: ColorAttr(FOREGROUND COLOR, BACKGROUND COLOR) of the
  // screen the panels are drawn on.
  StatusScreen(ui::Toolkit& tk, int normal_attribute);

  void ClearPanels() override;
  void AddPanel(Panel panel) override;
  void SetPanelLine(Panel panel, int line, const std::string& text) override;
  void PressAndRelease(Panel panel) override;
  void PressDown(Panel panel) override;
  void ShowClock(const std::string& text) override;
  int CodeAtCell(int row, int column) override;
  void BlankScreen() override;
  void RestoreScreen() override;
  void ShowNotice(const std::string& text) override;

  // The button number of a panel, 0 while it is not shown.
  int PanelNumber(Panel panel) const;
  bool blanked() const { return blanked_; }

 private:
  // Draws on the screen, or while it is blanked into the saved screen, so
  // the blank screen stays blank and the one put back is up to date.
  void DrawOnPanelScreen(const std::function<void()>& draw);

  ui::Toolkit& tk_;
  int normal_attribute_;
  std::array<int, kPanelCount + 1> numbers_{};  // by Panel value; 0 unused
  ui::CellBuffer blanked_cells_;
  bool blanked_ = false;
};

// The hotkey code of a left click at the mouse pointer's cell (the same
// mapping as StatusScreen::CodeAtCell), 0 for none.
int PanelAtPointer(ui::Toolkit& tk, StatusScreen& screen);

}  // namespace tv::shell
